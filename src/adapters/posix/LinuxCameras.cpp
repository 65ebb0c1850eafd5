#include "adapters/posix/LinuxCameras.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

namespace {

namespace fs = std::filesystem;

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

std::optional<std::uint32_t> decimal(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Whether any descriptor in this folder links to the device's node.
bool holdsOpen(const std::string& fdFolder, const std::string& node) {
    Dir dir(::opendir(fdFolder.c_str()));
    if (!dir) return false;
    std::string link;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = fdFolder + "/" + entry->d_name;
        std::error_code ec;
        const auto target = fs::read_symlink(path, ec);
        if (!ec && target.native() == node) return true;
    }
    return false;
}

} // namespace

LinuxCameras::LinuxCameras(std::string sysRoot, std::string procRoot, std::string devRoot)
    : sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)), devRoot_(std::move(devRoot)) {}

std::optional<std::vector<CameraId>> LinuxCameras::listDevices() const {
    const std::string folder = sysRoot_ + "/class/video4linux";
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        if (ec) return std::nullopt;
        return std::vector<CameraId>{};
    }
    Dir dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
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

std::optional<bool> LinuxCameras::isRunningSomewhere(CameraId device) {
    if (device == 0) return std::nullopt;
    const std::string name = std::string(kPrefix) + std::to_string(device - 1);
    std::error_code ec;
    if (!fs::exists(sysRoot_ + "/class/video4linux/" + name, ec)) return std::nullopt;

    Dir proc(::opendir(procRoot_.c_str()));
    if (!proc) return std::nullopt;
    const std::string node = devRoot_ + "/" + name;
    const uid_t self = ::getuid();
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!decimal(entry->d_name)) continue;
        const std::string folder = procRoot_ + "/" + entry->d_name;
        struct stat info {};
        // Only this user's processes: the others' descriptors are theirs to keep private.
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != self) continue;
        if (holdsOpen(folder + "/fd", node)) return true;
    }
    return false;
}

} // namespace qc
