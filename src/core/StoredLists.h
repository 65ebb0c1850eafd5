#pragma once

#include "core/Records.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qc {

class Defaults;

// The three application lists as stored in the defaults ("appBlurRules", "customMeetingApps",
// "ignoredApps", JSON arrays) and the record of built-in blur rules already offered.
namespace StoredLists {

// What launch found: the blur rules always (merged with the built-ins); the other two lists only when
// stored and readable.
struct Loaded {
    std::vector<AppBlurRule> appBlurRules;
    std::optional<std::vector<CustomMeetingApp>> customMeetingApps;
    std::optional<std::vector<IgnoredApp>> ignoredApps;
    // The store could not be read: the lists are what an empty store gives, and more may be stored.
    bool storeUnreadable = false;
};

// The blur rules every installation starts with, in order.
const std::vector<AppBlurRule>& defaultBlurRules();

struct MergeResult {
    std::vector<AppBlurRule> rules;
    std::set<std::string> offered;
};
// The stored rules (none when absent or unreadable) with every built-in rule not offered before
// appended; the old name of Safari's rule is renamed. Offered afterwards: every built-in.
MergeResult mergedBlurRules(const std::optional<std::vector<AppBlurRule>>& stored,
                            const std::vector<AppBlurRule>& defaults,
                            const std::optional<std::set<std::string>>& offered);

// Reads the lists at launch. A value that cannot be read is copied aside under its ".unreadable" key
// before anything can overwrite the list; the list then starts empty (blur rules: with the built-ins).
// Writes the merged offered record, unless the store itself cannot be read.
Loaded load(Defaults& defaults);

// For a list that launch loaded while the store could not be read, `atLoad` being what it held then.
// Saving it while the store still cannot be read would put the whole list over the stored one unseen:
// none, nothing is to be written yet. Once the store reads again: the stored list with this session's
// edits made on it (records added since the load appended, those removed since removed, those changed
// since in their changed form), which the caller takes as the list and saves.
std::optional<std::vector<AppBlurRule>> rebased(Defaults& defaults, const std::vector<AppBlurRule>& atLoad,
                                                const std::vector<AppBlurRule>& current);
std::optional<std::vector<CustomMeetingApp>> rebased(Defaults& defaults,
                                                     const std::vector<CustomMeetingApp>& atLoad,
                                                     const std::vector<CustomMeetingApp>& current);
std::optional<std::vector<IgnoredApp>> rebased(Defaults& defaults, const std::vector<IgnoredApp>& atLoad,
                                               const std::vector<IgnoredApp>& current);

void save(Defaults& defaults, const std::vector<AppBlurRule>& rules);
void save(Defaults& defaults, const std::vector<CustomMeetingApp>& apps);
void save(Defaults& defaults, const std::vector<IgnoredApp>& apps);

// Copies an unreadable stored value aside so that no write loses it.
void keepUnreadable(Defaults& defaults, const std::string& key);

} // namespace StoredLists

// Line-feed-joined identifier sets, as "calendarExcludedIDs" and "offeredDefaultBlurRules" store them.
std::set<std::string> splitLines(const std::string& text);
std::string joinLines(const std::set<std::string>& pieces);

} // namespace qc
