/*
 * Lays out a gear symbol, a title and a notice in one column, at least 720 by 500 and growing with
 * the space it is given.
 */
#include "app/SettingsPlaceholder.h"

#include "kit/Builders.h"

namespace qc {

Node SettingsPlaceholder::body() {
    return VStack(8,
                  {Image("gearshape.fill").font(28, Weight::regular).foreground(Color::secondary),
                   Text("Quietcurtain Preferences").font(15, Weight::bold),
                   Text("The settings panes are not part of this build yet.").foreground(Color::secondary)})
        .frame(Frame{.minWidth = 720, .maxWidth = kInfinity, .minHeight = 500, .maxHeight = kInfinity});
}

} // namespace qc
