#pragma once

#include "platform/Defaults.h"

#include <map>
#include <string>

namespace qc {

// The user's defaults in one JSON file ($XDG_CONFIG_HOME/quietcurtain/defaults.json by default).
// Booleans, integers, doubles and texts are JSON values of those types; data is {"data": "<base64>"}.
// Every change rewrites the file atomically: a temporary file beside it, fsync, rename. A file that
// cannot be read is moved aside (".unreadable") rather than overwritten.
class FileDefaults final : public Defaults {
public:
    explicit FileDefaults(std::string path);
    static std::string defaultPath();

    std::optional<DefaultsValue> value(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;

    const std::string& path() const { return path_; }
    // False after a write that could not reach the disk (the value is still kept in memory).
    bool lastWriteSucceeded() const { return lastWriteOk_; }

private:
    void load();
    void write();

    std::string path_;
    std::map<std::string, DefaultsValue> values_;
    bool lastWriteOk_ = true;
};

std::string base64Encode(const Bytes& bytes);
std::optional<Bytes> base64Decode(const std::string& text);

} // namespace qc
