// The defaults file as another program may have left it: any bytes. The store opens it, reads every
// key, writes one, and the file must then be JSON holding that key, with every other value exactly the
// bytes it was (or, for bytes that were not JSON, a copy of them kept beside it).
#include "adapters/posix/DefaultsDocument.h"
#include "adapters/posix/FileDefaults.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder for one input, removed after it: libFuzzer ends without running exit handlers.
class Folder {
public:
    Folder() {
        std::error_code ignored;
        fs::path root =
            fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (root / "qc-fuzz-defaults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool sameValue(const qc::DefaultsValue& a, const qc::DefaultsValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* d = std::get_if<double>(&a)) {
        double e = std::get<double>(b);
        return (std::isnan(*d) && std::isnan(e)) || *d == e;
    }
    return a == b;
}

constexpr const char* kWrittenKey = "fuzz.written";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folder folder;
    const fs::path& dir = folder.path();
    const fs::path file = dir / "defaults.json";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << input;
    const auto before = qc::DefaultsDocument::parse(input);

    {
        qc::FileDefaultsOptions options;
        options.report = [](const std::string&) {};
        // A file that does not parse is read again after each wait; nothing rewrites it here, so the
        // waits are spent at once.
        options.pause = [](std::chrono::milliseconds) {};
        qc::FileDefaults store(file.string(), options);
        if (before) {
            before->forEachMember([&](std::string_view name, std::string_view text) {
                const std::string key(name);
                auto value = store.value(key);
                check(value.has_value() == qc::decodeDefaultsValue(text).has_value());
                store.boolValue(key);
                store.intValue(key);
                store.doubleValue(key);
                store.stringValue(key);
                store.dataValue(key);
                // A value read is written back as something that reads as the same value.
                if (value) {
                    auto again = qc::decodeDefaultsValue(qc::encodeDefaultsValue(*value));
                    check(again && sameValue(*again, *value));
                }
            });
        }
        store.set(kWrittenKey, std::int64_t{42});
        // Over a file that does not parse the change waits in memory; the quit keeps that file aside
        // and writes the settings in its place.
        check(store.flushAtQuit(std::chrono::seconds(10)));
    }

    const std::string output = readAll(file);
    const auto after = qc::DefaultsDocument::parse(output);
    check(after.has_value());
    const auto written = after->find(kWrittenKey);
    check(written && *written == "42");
    if (before) {
        // Every other value, read or not, is the same bytes as before.
        before->forEachMember([&](std::string_view key, std::string_view text) {
            if (key == kWrittenKey) return;
            const auto kept = after->find(key);
            check(kept && *kept == text);
        });
        check(after->size() == before->size() + (before->find(kWrittenKey) ? 0 : 1));
    } else {
        check(readAll(dir / "defaults.json.unreadable") == input);
    }
    return 0;
}
