#pragma once

#include "platform/OpenPanel.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// Applications on a freedesktop.org desktop are desktop entries (NAME.desktop) in the applications
// folders of the XDG data folders. An entry's id is its path below such a folder with "/" written as
// "-" and without ".desktop" (applications/org.example.Editor.desktop is org.example.Editor), the name
// other programs know the application by.
namespace DesktopEntry {

// The applications folders, most important first: $XDG_DATA_HOME (else ~/.local/share), then each of
// $XDG_DATA_DIRS (else /usr/local/share and /usr/share). Relative entries are ignored, as the
// XDG base directory rules ask.
std::vector<std::filesystem::path> applicationFolders(const char* dataHome, const char* home,
                                                      const char* dataDirs);
// The same from this process's environment.
std::vector<std::filesystem::path> applicationFolders();

// The entry's id: below the first of folders that holds file, else the file's own name.
std::string idOf(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders);

// The application an entry's text describes: its id and its untranslated Name; none unless the text
// has a [Desktop Entry] group of Type Application with a Name.
std::optional<ChosenApplication> parse(std::string_view text, std::string id);

// Reads the entry at file; none when it cannot be read, is too large for an entry, or is no
// application.
std::optional<ChosenApplication> read(const std::filesystem::path& file,
                                      const std::vector<std::filesystem::path>& folders);

} // namespace DesktopEntry

} // namespace qc
