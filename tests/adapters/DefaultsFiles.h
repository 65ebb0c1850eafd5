#pragma once

#include "adapters/posix/FileDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace qc {

namespace fs = std::filesystem;

// A folder of the test's own under `root`, removed afterwards.
class TempFolder {
public:
    explicit TempFolder(const fs::path& root = fs::temp_directory_path()) {
        std::string pattern = (root / "qc-defaults-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "cannot make a folder in " << root;
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may leave a file it made unreadable: make everything removable again.
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file as a hand edit leaves it: saved a while ago, so that nothing can be writing it now (a file
// that does not parse and changed a moment ago is waited for, as its writer may be in the middle).
inline void writeAtRest(const fs::path& file, const std::string& text) {
    writeText(file, text);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(10));
}

// The names in a folder, sorted.
inline std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines a store reports, kept instead of printed; the store may report from its writer thread.
class Messages {
public:
    FileDefaultsOptions options() {
        FileDefaultsOptions o;
        o.report = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        return o;
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline FileDefaultsOptions quiet() {
    FileDefaultsOptions o;
    o.report = [](const std::string&) {};
    return o;
}

constexpr std::chrono::seconds kFlushWait{10};

} // namespace qc
