#pragma once

#include <string>

namespace qc {

// Named system sounds.
class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays the sound with this name; false when there is no such sound (nothing plays).
    virtual bool play(const std::string& name) = 0;
};

} // namespace qc
