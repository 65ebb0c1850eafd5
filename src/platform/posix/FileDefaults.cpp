/*
 * Keeps settings in a map and mirrors them to one JSON file. The constructor loads the file once,
 * value() answers from memory, and set() and remove() rewrite the whole file after a change. Bytes
 * are stored as base64 inside a one-member object, which tells them from plain strings. A change
 * stays in memory even when its write fails; lastWriteOk_ then stays false.
 */
#include "platform/posix/FileDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

namespace {
// A character's position is its six-bit value. base64Decode computes the same order from character
// ranges, so the two must change together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Makes each missing level in turn: "/a/b" tries "/a/" and then "/a/b/". The results of mkdir are
// ignored, since a level that exists also reports an error; a directory that could not be made
// shows when the file is opened.
void makeDirectories(const std::string& dir) {
    std::string partial;
    std::stringstream ss(dir);
    std::string piece;
    if (!dir.empty() && dir[0] == '/') partial = "/";
    while (std::getline(ss, piece, '/')) {
        if (piece.empty()) continue;
        partial += piece + "/";
        ::mkdir(partial.c_str(), 0700);
    }
}
} // namespace

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes. The
    // bytes 77, 97, 110 become the values 19, 22, 5, 46, that is "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += kAlphabet[(n >> s) & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": the single byte 77
    // becomes "TQ==".
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = unsigned{bytes[i]} << 16;
        if (rest == 2) n |= unsigned{bytes[i + 1]} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: white space, missing padding or a foreign character refuses the whole text. Empty text
// decodes to no bytes.
std::optional<Bytes> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++padding;
            v = 0;
        } else
            return std::nullopt;
        // Nothing but padding may follow padding, so "TQ=A" is refused.
        if (padding && c != '=') return std::nullopt;
        // Old bits run off the top of the unsigned buffer harmlessly; just the lowest `bits` bits
        // are still waiting.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2) return std::nullopt;
    // Padding was decoded as zero bits, so its bytes are cut here: "TQ==" first yields 77, 0, 0
    // and keeps 77.
    out.resize(out.size() - padding);
    return out;
}

FileDefaults::FileDefaults(std::string path) : path_(std::move(path)) {
    load();
}

std::string FileDefaults::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A variable set to an empty string counts as unset.
    if (xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/quietcurtain/defaults.json";
}

void FileDefaults::load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions off, a syntax error comes back as a discarded value.
    auto parsed = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Keep the user's file rather than overwrite it on the next write.
        std::rename(path_.c_str(), (path_ + ".unreadable").c_str());
        return;
    }
    for (const auto& [key, v] : parsed.items()) {
        // The unsigned test must precede is_number_integer, which is true of unsigned numbers too;
        // otherwise 9223372036854775808 would be read as a signed integer.
        if (v.is_boolean()) values_[key] = v.get<bool>();
        // An integer beyond the signed 64-bit range reads as the double nearest to it, not wrapped.
        else if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            values_[key] = v.get<double>();
        else if (v.is_number_integer())
            values_[key] = v.get<std::int64_t>();
        else if (v.is_number_float())
            values_[key] = v.get<double>();
        else if (v.is_string())
            values_[key] = v.get<std::string>();
        else if (v.is_object() && v.size() == 1 && v.contains("data") && v["data"].is_string()) {
            if (auto bytes = base64Decode(v["data"].get<std::string>())) values_[key] = std::move(*bytes);
        }
    }
}

void FileDefaults::write() {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [key, v] : values_) {
        // A copy of the key: clang does not let a lambda capture a structured binding.
        std::visit(
            [&doc, name = key](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, Bytes>) {
                    doc[name] = {{"data", base64Encode(x)}};
                } else if constexpr (std::is_same_v<T, double>) {
                    // JSON has no NaN or infinity: such a double is kept in memory only.
                    if (std::isfinite(x)) doc[name] = x;
                } else {
                    doc[name] = x;
                }
            },
            v);
    }
    // Invalid UTF-8 in a string is replaced, where the default handler would throw.
    std::string text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) makeDirectories(path_.substr(0, slash));
    std::string temp = path_ + ".tmp";
    // The temporary file lies beside the target, so the rename stays within one file system and
    // replaces the old file in one step.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    lastWriteOk_ = false;
    if (fd < 0) return;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was taken and
        // retries after a signal.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so the final name is not given to unwritten contents.
    // close stands first in its expression so that it runs even when fsync failed.
    bool ok = ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    lastWriteOk_ = true;
}

std::optional<DefaultsValue> FileDefaults::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void FileDefaults::set(const std::string& key, DefaultsValue value) {
    values_[key] = std::move(value);
    write();
}

void FileDefaults::remove(const std::string& key) {
    // Removing an absent key leaves the file untouched.
    if (values_.erase(key)) write();
}

} // namespace qc
