#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// An audio object: a process using audio or an audio device. 0 names no object.
using AudioObjectId = std::uint32_t;

// The two identifier lists the audio system object publishes.
enum class AudioObjectList {
    processes, // one object per process using audio
    devices,
};

enum class AudioScope { input, output };

// The system's audio hardware: who runs audio and which devices are busy. Every read can fail (the object
// went away, the property is missing on this system); a failed read is an absent value, never an error
// the caller must report.
class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    // A list is read the way the system hands it out: first its size, then a fill into room for that many
    // identifiers. The list can change between the two calls, so the fill returns the identifiers it
    // actually wrote (never more than `capacity`), which may be fewer than the size announced.
    virtual std::optional<std::size_t> objectCount(AudioObjectList list) = 0;
    virtual std::optional<std::vector<AudioObjectId>> fillObjects(AudioObjectList list,
                                                                  std::size_t capacity) = 0;

    // Per process object. A flag read is true only for the value 1.
    virtual std::optional<bool> isRunningInput(AudioObjectId process) = 0;
    virtual std::optional<bool> isRunningOutput(AudioObjectId process) = 0;
    // Absent when the read fails or the process has no bundle identifier; may be empty.
    virtual std::optional<std::string> bundleId(AudioObjectId process) = 0;
    virtual std::optional<std::int32_t> processId(AudioObjectId process) = 0;

    // Per device. The flag is true only for the value 1.
    virtual std::optional<bool> isRunningSomewhere(AudioObjectId device) = 0;
    // The channel count of each buffer of the device's stream configuration in that scope; absent when the
    // configuration cannot be read or is empty.
    virtual std::optional<std::vector<std::uint32_t>> streamChannels(AudioObjectId device,
                                                                     AudioScope scope) = 0;
};

} // namespace qc
