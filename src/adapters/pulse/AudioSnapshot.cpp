/*
 * Keeps two raw tables, streams and devices, and derives from them the object lists that the reads
 * answer from. Every write takes the mutex, changes a table and runs rebuildLocked, which makes
 * both lists anew, counts the change and wakes the waiters. Reads take the same mutex and look an
 * object up by identifier, failing while the connection is down. Methods ending in Locked expect
 * the caller to hold the mutex, which is not recursive, so they must not call the public ones.
 */
#include "adapters/pulse/AudioSnapshot.h"

#include <algorithm>
#include <set>

namespace qc {

void AudioSnapshot::setConnected(bool connected) {
    std::lock_guard lock(mutex_);
    connected_ = connected;
    if (!connected) {
        // A new connection lists everything again; nothing of the old one may linger.
        streams_.clear();
        devices_.clear();
    }
    // With both tables empty this also empties ids_, while nextId_ runs on: a process seen again
    // after a reconnection gets a new identifier.
    rebuildLocked();
}

bool AudioSnapshot::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void AudioSnapshot::putStream(StreamKind kind, std::uint32_t index, Stream stream) {
    std::lock_guard lock(mutex_);
    streams_[{kind, index}] = std::move(stream);
    rebuildLocked();
}

void AudioSnapshot::removeStream(StreamKind kind, std::uint32_t index) {
    std::lock_guard lock(mutex_);
    streams_.erase({kind, index});
    rebuildLocked();
}

void AudioSnapshot::putDevice(DeviceKind kind, std::uint32_t index, Device device) {
    std::lock_guard lock(mutex_);
    devices_[{kind, index}] = device;
    rebuildLocked();
}

void AudioSnapshot::removeDevice(DeviceKind kind, std::uint32_t index) {
    std::lock_guard lock(mutex_);
    devices_.erase({kind, index});
    rebuildLocked();
}

std::uint64_t AudioSnapshot::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool AudioSnapshot::waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The count is compared under the lock, so a change made between reading generation() and
    // calling this is not missed: the wait ends at once. Read the count before starting whatever
    // is to be waited for.
    return changed_.wait_for(lock, timeout, [&] { return generation_ != seen; });
}

AudioObjectId AudioSnapshot::idForLocked(const std::string& key) {
    // nextId_ moves on only when the key was new; a known key keeps the identifier it has.
    auto [it, added] = ids_.try_emplace(key, nextId_);
    if (added) ++nextId_;
    return it->second;
}

void AudioSnapshot::rebuildLocked() {
    // Counts calls, not differences: putting the same stream twice, or removing one that is not
    // there, also raises the count and wakes the waiters.
    ++generation_;
    std::vector<ProcessObject> processes;
    std::vector<DeviceObject> devices;
    std::set<std::string> present;

    for (const auto& [key, device] : devices_) {
        // The prefix keeps apart the server's separate numberings: source 3 is "in:3" and sink 3
        // is "out:3", two objects with two identifiers.
        const std::string name =
            (key.first == DeviceKind::input ? "in:" : "out:") + std::to_string(key.second);
        present.insert(name);
        devices.push_back(DeviceObject{idForLocked(name), key.first, device.channels, device.running});
    }

    for (const auto& [key, stream] : streams_) {
        // Streams of one process make one object; a stream whose owner is unknown is an object of its own.
        const std::string name =
            stream.pid ? "pid:" + std::to_string(*stream.pid)
                       : (key.first == StreamKind::recording ? "rec:" : "play:") + std::to_string(key.second);
        present.insert(name);
        const AudioObjectId id = idForLocked(name);
        auto it = std::find_if(processes.begin(), processes.end(),
                               [&](const ProcessObject& p) { return p.id == id; });
        if (it == processes.end()) {
            processes.push_back(ProcessObject{id, stream.pid, stream.program, false, false});
            // push_back may move the elements, which leaves the old iterator invalid, so it is
            // taken again.
            it = std::prev(processes.end());
        } else if (!it->program) {
            // The first program name known among a process's streams stays; later streams only
            // fill a gap.
            it->program = stream.program;
        }
        // Skipped only after the object was made: a process whose streams are all paused is still
        // listed, as running nothing.
        if (stream.corked) continue;
        if (key.first == StreamKind::playback) {
            // A playback stream counts whatever its device, but a recording stream only when its
            // source is in the table. The order of arrival does not matter, since a device put
            // later brings a rebuild that sees the stream again.
            it->runningOutput = true;
        } else if (devices_.contains({DeviceKind::input, stream.device})) {
            it->runningInput = true;
        }
    }

    // Forgets identifiers of objects that have gone, so ids_ does not grow without end. A process
    // that closes its last stream and later opens another comes back under a new identifier.
    std::erase_if(ids_, [&](const auto& entry) { return !present.contains(entry.first); });
    // In the order they were first seen, as a system lists its objects.
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    processObjects_ = std::move(processes);
    deviceObjects_ = std::move(devices);
    changed_.notify_all();
}

// The pointer leads into processObjects_, which the next rebuild replaces, so it must not be used
// after the mutex is released.
const AudioSnapshot::ProcessObject* AudioSnapshot::processLocked(AudioObjectId id) const {
    if (!connected_) return nullptr;
    auto it = std::find_if(processObjects_.begin(), processObjects_.end(),
                           [&](const ProcessObject& p) { return p.id == id; });
    return it == processObjects_.end() ? nullptr : &*it;
}

const AudioSnapshot::DeviceObject* AudioSnapshot::deviceLocked(AudioObjectId id) const {
    if (!connected_) return nullptr;
    auto it = std::find_if(deviceObjects_.begin(), deviceObjects_.end(),
                           [&](const DeviceObject& d) { return d.id == id; });
    return it == deviceObjects_.end() ? nullptr : &*it;
}

std::optional<std::size_t> AudioSnapshot::objectCount(AudioObjectList list) {
    std::lock_guard lock(mutex_);
    if (!connected_) return std::nullopt;
    return list == AudioObjectList::processes ? processObjects_.size() : deviceObjects_.size();
}

std::optional<std::vector<AudioObjectId>> AudioSnapshot::fillObjects(AudioObjectList list,
                                                                     std::size_t capacity) {
    std::lock_guard lock(mutex_);
    if (!connected_) return std::nullopt;
    std::vector<AudioObjectId> ids;
    if (list == AudioObjectList::processes) {
        for (const auto& p : processObjects_) {
            // The list may have grown since the caller asked for its count; what does not fit is
            // left out, the newest objects first. A shorter list gives fewer than capacity.
            if (ids.size() == capacity) break;
            ids.push_back(p.id);
        }
    } else {
        for (const auto& d : deviceObjects_) {
            if (ids.size() == capacity) break;
            ids.push_back(d.id);
        }
    }
    return ids;
}

std::optional<bool> AudioSnapshot::isRunningInput(AudioObjectId process) {
    std::lock_guard lock(mutex_);
    const auto* p = processLocked(process);
    if (!p) return std::nullopt;
    return p->runningInput;
}

std::optional<bool> AudioSnapshot::isRunningOutput(AudioObjectId process) {
    std::lock_guard lock(mutex_);
    const auto* p = processLocked(process);
    if (!p) return std::nullopt;
    return p->runningOutput;
}

std::optional<std::string> AudioSnapshot::bundleId(AudioObjectId process) {
    std::lock_guard lock(mutex_);
    const auto* p = processLocked(process);
    if (!p) return std::nullopt;
    // None therefore has two meanings: the object is gone, or its program is not known.
    return p->program;
}

std::optional<std::int32_t> AudioSnapshot::processId(AudioObjectId process) {
    std::lock_guard lock(mutex_);
    const auto* p = processLocked(process);
    if (!p) return std::nullopt;
    return p->pid;
}

std::optional<bool> AudioSnapshot::isRunningSomewhere(AudioObjectId device) {
    std::lock_guard lock(mutex_);
    const auto* d = deviceLocked(device);
    if (!d) return std::nullopt;
    return d->running;
}

std::optional<std::vector<std::uint32_t>> AudioSnapshot::streamChannels(AudioObjectId device,
                                                                        AudioScope scope) {
    std::lock_guard lock(mutex_);
    const auto* d = deviceLocked(device);
    // A source has no output streams and a sink no input streams: an empty configuration, unavailable.
    const bool matches = d && (scope == AudioScope::input) == (d->kind == DeviceKind::input);
    if (!matches || d->channels == 0) return std::nullopt;
    // A device is given as one stream that carries all its channels, so a stereo one reads as {2}.
    return std::vector<std::uint32_t>{d->channels};
}

} // namespace qc
