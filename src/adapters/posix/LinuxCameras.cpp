#include "adapters/posix/LinuxCameras.h"

#include "adapters/posix/DeviceHolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

namespace {

constexpr std::string_view kPrefix = "video";

// "video12" -> 12; anything else (other nodes of the class) is not a camera node.
std::optional<std::uint32_t> nodeNumber(std::string_view name) {
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return std::nullopt;
    const std::string_view digits = name.substr(kPrefix.size());
    std::uint32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (number == UINT32_MAX) return std::nullopt;
    return number;
}

std::string nodeName(CameraId device) {
    return std::string(kPrefix) + std::to_string(device - 1);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

} // namespace

struct LinuxCameras::Walks {
    // Set when the cameras go: a walk under way ends at the next process rather than keep a worker.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    // Absent until a walk has finished, and after one that could not read the process table.
    std::optional<std::map<CameraId, bool>> held;
};

LinuxCameras::LinuxCameras(Background& background, std::string sysRoot, std::string procRoot,
                           std::string devRoot)
    : background_(background), sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)),
      devRoot_(std::move(devRoot)), walks_(std::make_shared<Walks>()) {}

LinuxCameras::~LinuxCameras() {
    walks_->stop = true;
}

std::optional<std::vector<CameraId>> LinuxCameras::listDevices() const {
    const std::string folder = sysRoot_ + "/class/video4linux";
    Dir dir(::opendir(folder.c_str()));
    if (!dir) {
        // No such folder: this machine has no video device.
        if (errno == ENOENT) return std::vector<CameraId>{};
        return std::nullopt;
    }
    std::vector<CameraId> ids;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const auto number = nodeNumber(entry->d_name)) ids.push_back(*number + 1);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::size_t> LinuxCameras::deviceCount() {
    const auto ids = listDevices();
    if (!ids) return std::nullopt;
    return ids->size();
}

std::optional<std::vector<CameraId>> LinuxCameras::fillDevices(std::size_t capacity) {
    auto ids = listDevices();
    if (!ids) return std::nullopt;
    if (ids->size() > capacity) ids->resize(capacity);
    return ids;
}

void LinuxCameras::startWalk() {
    if (walk_.valid() && !walk_.finished()) return; // the walk under way answers the next pass
    asked_.clear();
    const auto devices = listDevices();
    if (!devices || devices->empty()) return;
    std::vector<std::string> nodes;
    nodes.reserve(devices->size());
    for (CameraId device : *devices)
        nodes.push_back(devRoot_ + "/" + nodeName(device));
    walk_ = background_.run([walks = walks_, procRoot = procRoot_, ids = *devices,
                             nodes = std::move(nodes)]() -> std::function<void()> {
        const auto held = findHolders(procRoot, nodes, ::getuid(), &walks->stop);
        std::optional<std::map<CameraId, bool>> seen;
        if (held) {
            seen.emplace();
            for (std::size_t i = 0; i < ids.size(); ++i)
                seen->emplace(ids[i], (*held)[i]);
        }
        std::lock_guard lock(walks->mutex);
        walks->held = std::move(seen);
        return nullptr; // nothing to tell the main loop: the next read takes it
    });
}

std::optional<bool> LinuxCameras::isRunningSomewhere(CameraId device) {
    if (device == 0) return std::nullopt;
    struct stat info {};
    if (::stat((sysRoot_ + "/class/video4linux/" + nodeName(device)).c_str(), &info) != 0)
        return std::nullopt;
    // A pass asks about each device once: a device asked again means the next pass, which gets a new
    // walk (one for every device at once).
    const bool askedBefore = std::find(asked_.begin(), asked_.end(), device) != asked_.end();
    if (!walk_.valid() || askedBefore) startWalk();
    if (!askedBefore || asked_.empty()) asked_.push_back(device);
    std::lock_guard lock(walks_->mutex);
    if (!walks_->held) return std::nullopt;
    const auto found = walks_->held->find(device);
    if (found == walks_->held->end()) return std::nullopt;
    return found->second;
}

} // namespace qc
