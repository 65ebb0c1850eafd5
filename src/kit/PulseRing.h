#pragma once

#include "kit/Animation.h"
#include "kit/Color.h"
#include "kit/Component.h"
#include "kit/Node.h"

namespace qc {

// A ring that keeps growing out of the view it is layered on and fading as it grows: the mark of
// something live. Layer it, centred, over a round view of its diameter. It starts when it comes on screen
// while active, and from then on repeats for as long as it is shown, in whatever colour it is given (a
// clear colour hides it without stopping it). Coming on screen inactive, it stays still, as it is, until
// it comes on screen again. Hosts that do not draw show the ring where each cycle ends. It takes the
// room it grows into (diameter times scale), since a host drawing widgets cannot draw past the room a
// view is given:
//
//   ZStack({Circle().fill(Color::green).frame(8, 8),
//           Embed<PulseRing>("ring", true, Color::green.opacity(0.5), 4.0, 8.0, 2.0,
//                            Animation::easeOut(1.2).repeatForever(false))})
class PulseRing final : public Component {
public:
    // A ring of lineWidth in color and of diameter, growing to scale times that in each cycle of
    // animation.
    PulseRing(bool active, Color color, double lineWidth, double diameter, double scale, Animation animation);
    void update(bool active, Color color, double lineWidth, double diameter, double scale,
                Animation animation);

    Node body() override;
    void onAppear() override;

    bool pulsing() const { return pulse_; }

private:
    bool active_;
    Color color_;
    double lineWidth_;
    double diameter_;
    double scale_;
    Animation animation_;
    bool pulse_ = false; // set once the ring has been started; never cleared
};

} // namespace qc
