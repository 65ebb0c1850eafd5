/*
 * Answers audio reads from two lists in memory. Each read goes through fails(), which counts it
 * and applies the failures a test asked for; reads of one object also look it up, which counts
 * unknown identifiers. The capture helpers change the processes and then call settleMicrophone(),
 * which derives the built-in microphone's state from them. Code that edits the lists directly gets
 * no such update.
 */
#include "platform/sim/SimAudioHardware.h"

#include <algorithm>

namespace qc {

SimAudioHardware::SimAudioHardware() {
    // The microphone has one input buffer of one channel, the speakers one output buffer of two.
    devices.push_back(Device{kBuiltInMicrophone, {1}, {}, false});
    devices.push_back(Device{kBuiltInSpeakers, {}, {2}, false});
}

bool SimAudioHardware::fails(AudioRead read, AudioObjectId object) {
    // Counted before the failure check, so failed reads show in readsOf() too. The enumerator is
    // the index, so reads_ needs one slot for each AudioRead.
    ++reads_[static_cast<std::size_t>(read)];
    if (failing_.empty()) return false;
    return failing_.count({read, object}) > 0 || failing_.count({read, kEveryObject}) > 0;
}

// The pointer leads into the vector and holds until processes is next changed.
const SimAudioHardware::Process* SimAudioHardware::findProcess(AudioObjectId id) {
    auto it = std::find_if(processes.begin(), processes.end(), [&](const Process& p) { return p.id == id; });
    if (it != processes.end()) return &*it;
    ++unknownObjectReads_;
    return nullptr;
}

const SimAudioHardware::Device* SimAudioHardware::findDevice(AudioObjectId id) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
    if (it != devices.end()) return &*it;
    ++unknownObjectReads_;
    return nullptr;
}

std::optional<std::size_t> SimAudioHardware::objectCount(AudioObjectList list) {
    // A list has no object of its own, so a failure set for one particular identifier does not
    // touch this read.
    if (fails(AudioRead::objectCount, kEveryObject)) return std::nullopt;
    return list == AudioObjectList::processes ? processes.size() : devices.size();
}

std::optional<std::vector<AudioObjectId>> SimAudioHardware::fillObjects(AudioObjectList list,
                                                                        std::size_t capacity) {
    // A failed fill returns before the shrink is applied, which leaves it pending for the next
    // fill of that list.
    if (fails(AudioRead::fillObjects, kEveryObject)) return std::nullopt;
    auto& shrink = shrinkBeforeFill_[static_cast<std::size_t>(list)];
    if (list == AudioObjectList::processes) {
        // The shrink is capped at the list's size: 5 asked of 3 processes leaves none instead of
        // wrapping below zero.
        processes.resize(processes.size() - std::min(shrink, processes.size()));
    } else {
        devices.resize(devices.size() - std::min(shrink, devices.size()));
    }
    // Applies once. With a shrink of 1 and three processes, objectCount() says 3 and this fill
    // returns 2 identifiers.
    shrink = 0;
    std::vector<AudioObjectId> ids;
    if (list == AudioObjectList::processes) {
        ids.reserve(std::min(capacity, processes.size()));
        for (const auto& p : processes) {
            // A list that grew after the size query is cut to the caller's capacity.
            if (ids.size() == capacity) break;
            ids.push_back(p.id);
        }
    } else {
        ids.reserve(std::min(capacity, devices.size()));
        for (const auto& d : devices) {
            if (ids.size() == capacity) break;
            ids.push_back(d.id);
        }
    }
    return ids;
}

std::optional<bool> SimAudioHardware::isRunningInput(AudioObjectId process) {
    const Process* p = findProcess(process);
    // fails() stands before the null test so that a read of an unknown object is counted as a read
    // as well. The other reads of one object keep this order.
    if (fails(AudioRead::runningInput, process) || !p) return std::nullopt;
    return p->runningInput;
}

std::optional<bool> SimAudioHardware::isRunningOutput(AudioObjectId process) {
    const Process* p = findProcess(process);
    if (fails(AudioRead::runningOutput, process) || !p) return std::nullopt;
    return p->runningOutput;
}

std::optional<std::string> SimAudioHardware::bundleId(AudioObjectId process) {
    const Process* p = findProcess(process);
    if (fails(AudioRead::bundleId, process) || !p) return std::nullopt;
    // A process without a bundle identifier answers none, just as a failed read does.
    return p->bundleId;
}

std::optional<std::int32_t> SimAudioHardware::processId(AudioObjectId process) {
    const Process* p = findProcess(process);
    if (fails(AudioRead::processId, process) || !p) return std::nullopt;
    return p->pid;
}

std::optional<bool> SimAudioHardware::isRunningSomewhere(AudioObjectId device) {
    const Device* d = findDevice(device);
    if (fails(AudioRead::runningSomewhere, device) || !d) return std::nullopt;
    return d->running;
}

std::optional<std::vector<std::uint32_t>> SimAudioHardware::streamChannels(AudioObjectId device,
                                                                           AudioScope scope) {
    const AudioRead read = scope == AudioScope::input ? AudioRead::inputStreams : AudioRead::outputStreams;
    const Device* d = findDevice(device);
    if (fails(read, device) || !d) return std::nullopt;
    const auto& buffers = scope == AudioScope::input ? d->inputChannels : d->outputChannels;
    // A device without streams in this scope has an empty configuration, which reads as unavailable.
    if (buffers.empty()) return std::nullopt;
    return buffers;
}

// The pid alone identifies a process: an existing one keeps its bundle identifier whatever is
// passed. The reference holds until processes is next changed.
SimAudioHardware::Process& SimAudioHardware::process(const std::string& bundleId, std::int32_t pid) {
    auto it =
        std::find_if(processes.begin(), processes.end(), [&](const Process& p) { return p.pid == pid; });
    if (it != processes.end()) return *it;
    processes.push_back(Process{nextProcessObject_++, pid, bundleId, false, false});
    return processes.back();
}

// Unlike findDevice(), this lookup is the test's own and adds nothing to the unknown reads.
SimAudioHardware::Device* SimAudioHardware::device(AudioObjectId id) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

void SimAudioHardware::captureMicrophone(const std::string& bundleId, std::int32_t pid) {
    process(bundleId, pid).runningInput = true;
    settleMicrophone();
}

void SimAudioHardware::stopMicrophone(std::int32_t pid) {
    for (auto& p : processes) {
        if (p.pid == pid) p.runningInput = false;
    }
    settleMicrophone();
}

void SimAudioHardware::removeProcess(std::int32_t pid) {
    std::erase_if(processes, [&](const Process& p) { return p.pid == pid; });
    settleMicrophone();
}

// With pids 7 and 8 capturing, stopping 7 leaves the microphone running and stopping 8 makes it
// idle. A value set by hand is overwritten, and nothing happens when the microphone is not listed.
void SimAudioHardware::settleMicrophone() {
    if (Device* mic = device(kBuiltInMicrophone)) {
        mic->running =
            std::any_of(processes.begin(), processes.end(), [](const Process& p) { return p.runningInput; });
    }
}

void SimAudioHardware::carryOver(const SimAudioHardware& before) {
    processes = before.processes;
    devices = before.devices;
    // Carried along so that new objects do not reuse a copied identifier: after 100 and 101 the
    // next is 102.
    nextProcessObject_ = before.nextProcessObject_;
}

// Stays in force until clearFailures(); repeating the same failure adds nothing.
void SimAudioHardware::failRead(AudioRead read, AudioObjectId object) {
    failing_.insert({read, object});
}

void SimAudioHardware::shrinkBeforeNextFill(AudioObjectList list, std::size_t count) {
    // Replaces a count still pending for this list; the two do not add up.
    shrinkBeforeFill_[static_cast<std::size_t>(list)] = count;
}

} // namespace qc
