/*
 * Checks how the blur rules, custom meeting apps and ignored apps are loaded, repaired, merged and
 * written back. Most tests put values straight into the simulated defaults, then build AppState
 * with the first state() call or with restart(), and compare both the lists in memory and the
 * stored bytes. The stored values must therefore be in place before that call. Two tests make the
 * store unreadable to see that edits are held and later merged or written. The last two suites run
 * tables of cases directly against the merge functions in StoredLists.
 */
#include "support/StandIns.h"

#include "core/StoredLists.h"

#include "core/Json.h"

#include <algorithm>

namespace qc::test {
namespace {

// The expected built-in rules, written out in full so that a change to the program's own table
// shows up here. Order counts, since whole vectors are compared, and a later test takes element 0
// for its edit.
const std::vector<AppBlurRule> kBuiltIns{
    {"com.tinyspeck.slackmacgap", "Slack", "bubble.left.and.bubble.right.fill", true},
    {"net.whatsapp.WhatsApp", "WhatsApp", "message.fill", true},
    {"com.apple.mail", "Mail", "envelope.fill", true},
    {"com.apple.MobileSMS", "Messages", "message.circle.fill", true},
    {"com.1password.1password", "1Password", "key.fill", true},
    {"com.bitwarden.desktop", "Bitwarden", "key.fill", true},
    {"org.keepassxc.keepassxc", "KeePassXC", "key.fill", true},
    {"com.apple.Passwords", "Passwords", "key.fill", true},
    {"org.whispersystems.signal-desktop", "Signal", "lock.message.fill", true},
    {"ru.keepcoder.Telegram", "Telegram", "paperplane.fill", true},
    {"com.apple.Safari", "Safari", "safari.fill", false},
    {"com.apple.Notes", "Notes", "note.text", false},
    {"com.spotify.client", "Spotify", "music.note", false},
};

// The bundle ids of kBuiltIns sorted by byte value and joined with newlines, with none at the end.
// Capitals sort before small letters, so com.apple.Safari comes before com.apple.mail. A new
// built-in rule needs an entry here as well.
const char* kAllOffered =
    "com.1password.1password\ncom.apple.MobileSMS\ncom.apple.Notes\ncom.apple.Passwords\n"
    "com.apple.Safari\ncom.apple.mail\ncom.bitwarden.desktop\ncom.spotify.client\n"
    "com.tinyspeck.slackmacgap\nnet.whatsapp.WhatsApp\norg.keepassxc.keepassxc\n"
    "org.whispersystems.signal-desktop\nru.keepcoder.Telegram";

// The lists are stored as data, not text. Passing a plain std::string to the defaults instead
// gives the wrong type, which some cases below do on purpose.
Bytes storedJson(const std::string& text) {
    return toBytes(text);
}

// Builds the stored form of a list. The ordered JSON type keeps the fields in the order toJson
// adds them, which the byte comparisons need, and starting from an explicit array makes an empty
// list "[]" and not null.
template <class Record> Bytes encoded(const std::vector<Record>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& r : list)
        array.push_back(toJson(r));
    return json::encodeBytes(array);
}

// Reads the rules from the store without going through AppState, so a test can tell what was saved
// from what is merely shown. An absent key gives an empty list.
std::vector<AppBlurRule> storedRules(const SimDefaults& defaults) {
    std::vector<AppBlurRule> out;
    auto bytes = defaults.dataValue("appBlurRules");
    if (!bytes) return out;
    auto parsed = json::parse(*bytes);
    for (const auto& element : *parsed)
        out.push_back(*appBlurRuleFromJson(element));
    return out;
}

// Works on its own copy, so kBuiltIns is unchanged and the remaining rules keep their order.
std::vector<AppBlurRule> without(std::vector<AppBlurRule> rules, const std::string& bundleId) {
    std::erase_if(rules, [&](const auto& r) { return r.bundleId == bundleId; });
    return rules;
}

// Lists are loaded once, when AppState is built: a restart is a new Services on the same defaults.
class StoredListsTest : public CoreTest {
protected:
    AppState& restart() {
        // The recorders' references point into the previous services, so they are dropped first.
        // The fixture's first Services stays alive throughout.
        restartedStand.reset();
        restarted.reset();
        // The same platform carries the same defaults, so whatever was saved before is what the
        // new AppState loads.
        restarted.emplace(sim.platform());
        restartedStand.emplace(*restarted, journal); // the restarted core calls recorders too
        return AppState::shared();
    }
    std::optional<Services> restarted;
    std::optional<StandIns> restartedStand;
};

TEST_F(StoredListsTest, FirstStartWritesTheBuiltInRulesAndRecordsThemAsOffered) {
    AppState& s = state();
    // Ties the table above to the program's own defaults; the other tests may then use kBuiltIns
    // for both.
    EXPECT_EQ(AppState::defaultBlurRules(), kBuiltIns);
    EXPECT_EQ(s.appBlurRules(), kBuiltIns);
    EXPECT_EQ(storedRules(sim.defaults), kBuiltIns);
    EXPECT_EQ(sim.defaults.stringValue("offeredDefaultBlurRules"), kAllOffered);
    // Unlike the blur rules, these two lists have no built-in content, so a first start leaves
    // their keys absent instead of writing empty lists.
    EXPECT_FALSE(sim.defaults.value("customMeetingApps").has_value());
    EXPECT_FALSE(sim.defaults.value("ignoredApps").has_value());
    EXPECT_TRUE(s.customMeetingApps().empty());
    EXPECT_TRUE(s.ignoredApps().empty());
}

TEST_F(StoredListsTest, ARuleTheUserRemovedStaysRemovedAcrossRestarts) {
    // The removed id is still in the offered list saved at the first start. That is how the next
    // load tells a rule the user removed from a built-in that is new.
    state().appBlurRules = without(kBuiltIns, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(restart().appBlurRules(), without(kBuiltIns, "com.tinyspeck.slackmacgap"));
    // A stored empty list differs from no stored list: the first loads as empty, while the second
    // would bring all the built-ins back.
    restart().appBlurRules = {};
    EXPECT_TRUE(restart().appBlurRules().empty());
    EXPECT_EQ(sim.defaults.stringValue("offeredDefaultBlurRules"), kAllOffered);
}

TEST_F(StoredListsTest, StoredRulesWithoutAnOfferedListGetEachMissingBuiltInOnce) {
    const AppBlurRule own{"com.example.chat", "Chat", "message.fill", true};
    // Shares its bundle id with a built-in rule but differs in name, icon and state. The merge
    // goes by bundle id, so it must stay as stored and gain no second entry.
    const AppBlurRule mailOff{"com.apple.mail", "My Mail", "envelope", false};
    sim.defaults.set("appBlurRules", encoded(std::vector<AppBlurRule>{own, mailOff}));

    // The stored rules come first in their own order, then the twelve built-ins they lack in
    // built-in order, fourteen in all.
    std::vector<AppBlurRule> expected{own, mailOff};
    for (const auto& r : without(kBuiltIns, "com.apple.mail"))
        expected.push_back(r);
    EXPECT_EQ(state().appBlurRules(), expected);
    EXPECT_EQ(storedRules(sim.defaults), expected);
    EXPECT_EQ(sim.defaults.stringValue("offeredDefaultBlurRules"), kAllOffered);
    // The first load recorded every built-in as offered, so loading again appends nothing and
    // makes no duplicates.
    EXPECT_EQ(restart().appBlurRules(), expected);
}

TEST_F(StoredListsTest, UndecodableRulesAreKeptAsideAndTheBuiltInsTakeTheirPlace) {
    // One bad element makes the whole list undecodable. Types are checked strictly: a 1 is not
    // accepted for isEnabled, and correct JSON held as text instead of data is refused too.
    const std::vector<std::pair<const char*, DefaultsValue>> cases{
        {"not JSON", storedJson("[{\"bundleId\":")},
        {"an object, not an array",
         storedJson(R"({"bundleId":"a","name":"A","iconName":"i","isEnabled":true})")},
        {"a rule without isEnabled", storedJson(R"([{"bundleId":"a","name":"A","iconName":"i"}])")},
        {"isEnabled as a number",
         storedJson(R"([{"bundleId":"a","name":"A","iconName":"i","isEnabled":1}])")},
        {"a null name", storedJson(R"([{"bundleId":"a","name":null,"iconName":"i","isEnabled":true}])")},
        {"text instead of data",
         std::string(R"([{"bundleId":"a","name":"A","iconName":"i","isEnabled":true}])")},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        sim.defaults.set("appBlurRules", stored);
        // Only one built-in counts as offered. If the damaged value were treated as an empty list,
        // the merge would leave that rule out; getting the full table shows it is treated as
        // nothing stored.
        sim.defaults.set("offeredDefaultBlurRules", std::string("com.tinyspeck.slackmacgap"));
        EXPECT_EQ(restart().appBlurRules(), kBuiltIns);
        // Compares the whole DefaultsValue, so the copy must keep the type as well as the content:
        // text stays text and data stays data.
        EXPECT_EQ(sim.defaults.value("appBlurRules.unreadable"), stored);
        EXPECT_EQ(storedRules(sim.defaults), kBuiltIns);
        EXPECT_EQ(sim.defaults.stringValue("offeredDefaultBlurRules"), kAllOffered);
        sim.defaults.remove("appBlurRules.unreadable"); // each case starts with no copy kept
    }
}

TEST_F(StoredListsTest, UndecodableAppListsReadEmptyAndAreKeptAsideUntouched) {
    struct Case {
        const char* key;
        const char* name;
        DefaultsValue stored;
    };
    // Each case damages one of the two lists, by broken JSON, a required field left out, a field
    // of the wrong type, or text in place of data.
    const std::vector<Case> cases{
        {"customMeetingApps", "not JSON", storedJson("nope")},
        {"customMeetingApps", "a missing name", storedJson(R"([{"bundleId":"a"}])")},
        {"customMeetingApps", "text instead of data", std::string(R"([{"bundleId":"a","name":"A"}])")},
        {"ignoredApps", "not JSON", storedJson("[")},
        {"ignoredApps", "a bundle id as a number", storedJson(R"([{"bundleId":1,"name":"A"}])")},
        {"ignoredApps", "coversCamera as text",
         storedJson(R"([{"bundleId":"a","name":"A","coversCamera":"yes"}])")},
        {"ignoredApps", "text instead of data", std::string(R"([{"bundleId":"a","name":"A"}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.name);
        sim.defaults.set(c.key, c.stored);
        // A new AppState is needed for each case, since one already built would not look at the
        // changed value.
        AppState& s = restart();
        // Both lists are checked in each case: the damaged one must read empty, and the one with
        // nothing stored must be empty as well.
        EXPECT_TRUE(s.customMeetingApps().empty());
        EXPECT_TRUE(s.ignoredApps().empty());
        EXPECT_EQ(sim.defaults.value(c.key), c.stored) << "left until the list is next assigned";
        EXPECT_EQ(sim.defaults.value(std::string(c.key) + ".unreadable"), c.stored);
        // The damaged value goes too, or it would still be loaded when the table moves on to the
        // other key.
        sim.defaults.remove(c.key);
        sim.defaults.remove(std::string(c.key) + ".unreadable"); // each case starts with no copy kept
    }
}

TEST_F(StoredListsTest, StoredAppListsLoadAndAreWrittenBackComplete) {
    // The extra field x is not an error. It is ignored on load and is gone from the bytes written
    // back.
    sim.defaults.set("customMeetingApps",
                     storedJson(R"([{"bundleId":"com.example.meet","name":"Meet","x":1}])"));
    // Covers the three forms of coversCamera: left out and null both read as true, and only an
    // explicit false turns it off.
    sim.defaults.set("ignoredApps",
                     storedJson(R"([{"bundleId":"a","name":"A"},{"bundleId":"b","name":"B",)"
                                R"("coversCamera":null},{"bundleId":"c","name":"C","coversCamera":false}])"));
    AppState& s = state();
    EXPECT_EQ(s.customMeetingApps(), (std::vector<CustomMeetingApp>{{"com.example.meet", "Meet"}}));
    EXPECT_EQ(s.ignoredApps(),
              (std::vector<IgnoredApp>{{"a", "A", true}, {"b", "B", true}, {"c", "C", false}}));
    // No list has been assigned, so this shows that loading alone rewrites the stored list in its
    // complete form.
    EXPECT_EQ(toString(*sim.defaults.dataValue("customMeetingApps")),
              R"([{"bundleId":"com.example.meet","name":"Meet"}])");
    EXPECT_EQ(
        toString(*sim.defaults.dataValue("ignoredApps")),
        R"([{"bundleId":"a","name":"A","coversCamera":true},{"bundleId":"b","name":"B","coversCamera":true},)"
        R"({"bundleId":"c","name":"C","coversCamera":false}])");
    // A field left out that has a default does not count as damage, so no copy is set aside.
    EXPECT_FALSE(sim.defaults.value("ignoredApps.unreadable").has_value());
    EXPECT_EQ(s.ignoredBundleIds(), (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(StoredListsTest, EveryListAssignmentAnnouncesAndWritesAlsoWhenUnchanged) {
    AppState& s = state();
    int announcements = 0;
    // The connection is held in a variable so that the counter stays connected for the rest of the
    // test.
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });
    // Taken after the state is built, because the first start writes on its own; only the
    // difference of three counts.
    const auto writes = sim.defaults.writes().size();
    s.customMeetingApps = {};
    // The same empty list again. No comparison with the old value may suppress the announcement or
    // the write.
    s.customMeetingApps = {};
    // Neither string is valid UTF-8: 0xFF can never occur in it, and 0xC3 begins a two-byte
    // character that is cut off. Each is stored as U+FFFD, the bytes EF BF BD.
    s.ignoredApps = {{"com.example.\xff", "Bad \xC3", false}};
    EXPECT_EQ(announcements, 3);
    EXPECT_EQ(sim.defaults.writes().size(), writes + 3);
    EXPECT_EQ(toString(*sim.defaults.dataValue("customMeetingApps")), "[]");
    // Invalid UTF-8 from outside is stored replaced, so the list stays readable.
    EXPECT_EQ(
        toString(*sim.defaults.dataValue("ignoredApps")),
        "[{\"bundleId\":\"com.example.\xEF\xBF\xBD\",\"name\":\"Bad \xEF\xBF\xBD\",\"coversCamera\":false}]");
    // Loading the replaced text back shows that it decodes; a list that did not would come back
    // empty.
    EXPECT_EQ(restart().ignoredApps().size(), 1u);
}

// The store could not be read at the start (its file caught mid-rewrite): the lists load as from an
// empty store. Nothing of them is written while the store still cannot be read; once it can, with
// nothing more done, this session's edits are made on the stored lists, shown and saved.
TEST_F(StoredListsTest, ListsLoadedWhileTheStoreCannotBeReadNeverReplaceTheStoredOnes) {
    const AppBlurRule own{"com.example.chat", "Chat", "message.fill", true};
    const AppBlurRule slack = kBuiltIns[0];
    // The session's edit keeps the bundle id and changes only the state, so the merge must see it
    // as a change to the stored rule and not as a new one.
    AppBlurRule slackOff = slack;
    slackOff.isEnabled = false;
    const IgnoredApp a{"a", "A", true}, b{"b", "B", false}, c{"c", "C", true};
    const CustomMeetingApp meet{"com.example.meet", "Meet"};
    // The user kept one built-in rule and removed the others long ago.
    sim.defaults.set("appBlurRules", encoded(std::vector<AppBlurRule>{own, slack}));
    sim.defaults.set("offeredDefaultBlurRules", std::string(kAllOffered));
    sim.defaults.set("ignoredApps", encoded(std::vector<IgnoredApp>{a, b}));
    sim.defaults.set("customMeetingApps", encoded(std::vector<CustomMeetingApp>{meet}));
    // From here on the saved lists cannot be seen, so the state has to be built after this line.
    sim.defaults.setUnreadable(true);
    // The setup itself made writes to the same keys. Remembering their number lets the check below
    // look only at what came later.
    const std::size_t setUp = sim.defaults.writes().size();

    AppState& s = state();
    // The rules shown are the built-ins, not the stored pair. Saving them now would bring back the
    // rules the user had removed.
    EXPECT_EQ(s.appBlurRules(), kBuiltIns);
    EXPECT_TRUE(s.ignoredApps().empty());
    std::vector<AppBlurRule> edited = kBuiltIns;
    // One rule of those shown is switched off. The other twelve stay as they were loaded, so they
    // count as no edit.
    edited[0] = slackOff;
    s.appBlurRules = edited;
    s.ignoredApps = {c};
    const std::vector<std::string> written(sim.defaults.writes().begin() + static_cast<std::ptrdiff_t>(setUp),
                                           sim.defaults.writes().end());
    // The offered list is included because a start from an empty store would normally write it.
    for (const char* key : {"appBlurRules", "ignoredApps", "offeredDefaultBlurRules"})
        EXPECT_EQ(std::count(written.begin(), written.end(), key), 0)
            << key << ": nothing written over what cannot be seen";

    // Making the store readable is enough to bring the merge about; the test makes no further
    // assignment before it checks the lists.
    sim.defaults.setUnreadable(false);
    // The list was empty at load and holds c now, so the edit is "add c". Made on the stored a and
    // b, it gives a, b, c.
    EXPECT_EQ(s.ignoredApps(), (std::vector<IgnoredApp>{a, b, c}));
    EXPECT_EQ(s.appBlurRules(), (std::vector<AppBlurRule>{own, slackOff}))
        << "the edit made on the stored rules; the built-ins the user removed stay removed";
    EXPECT_EQ(s.customMeetingApps(), (std::vector<CustomMeetingApp>{meet}))
        << "the list shown empty was not emptied by the user: the stored one comes back";

    // A new start loads only what was saved, so this shows that the merged lists reached the store
    // and not just the memory.
    AppState& again = restart();
    EXPECT_EQ(again.ignoredApps(), (std::vector<IgnoredApp>{a, b, c}));
    EXPECT_EQ(again.appBlurRules(), (std::vector<AppBlurRule>{own, slackOff}));
    EXPECT_EQ(sim.defaults.stringValue("offeredDefaultBlurRules"), kAllOffered);
}

// At quit the store still cannot be read: a list the user edited is written as the user sees it (the
// file store keeps the file it cannot read aside first); one left alone is not written.
TEST_F(StoredListsTest, AtQuitAListEditedWhileTheStoreCannotBeReadIsWrittenAsSeen) {
    const IgnoredApp a{"a", "A", true}, c{"c", "C", true};
    const CustomMeetingApp meet{"com.example.meet", "Meet"};
    sim.defaults.set("ignoredApps", encoded(std::vector<IgnoredApp>{a}));
    sim.defaults.set("customMeetingApps", encoded(std::vector<CustomMeetingApp>{meet}));
    sim.defaults.setUnreadable(true);
    AppState& s = state();
    s.ignoredApps = {c};
    // The stored list is hidden and the edit is still held back, so the key reads as absent.
    EXPECT_FALSE(sim.defaults.value("ignoredApps"));

    // Stands for the quit, the last chance to save. The stored a cannot be seen, so no merge is
    // possible and the list is written as just c, not a and c.
    sim.defaults.heldEditsDue(true);
    EXPECT_EQ(sim.defaults.dataValue("ignoredApps"), encoded(std::vector<IgnoredApp>{c}));
    // An empty list or the built-ins written for an unedited list would show up here as a value.
    for (const char* key : {"customMeetingApps", "appBlurRules"})
        EXPECT_FALSE(sim.defaults.value(key)) << key << ": left alone, not written";
    EXPECT_EQ(s.ignoredApps(), (std::vector<IgnoredApp>{c}));
}

// Three versions of a list: as loaded from an unreadable store, as the session left it, as stored.
TEST(RebasedLists, TheSessionsEditsAreMadeOnTheStoredList) {
    using Apps = std::vector<IgnoredApp>;
    const IgnoredApp a{"a", "A", true}, b{"b", "B", true}, c{"c", "C", true};
    // Same bundle id as a with another coversCamera value, which separates a changed entry from an
    // added or removed one.
    const IgnoredApp aOff{"a", "A", false};
    struct Case {
        const char* name;
        // The difference between atLoad and current is the session's edit, and expected is that
        // edit made on stored. With atLoad {a}, current {} and stored {a, b}, the edit is "remove
        // a", which leaves {b}.
        Apps atLoad, current, stored, expected;
    };
    // Entries are matched by bundle id. In the third case aOff was added here while a is stored,
    // so ours takes the stored entry's place and the result is {aOff, b}. In the sixth case c is
    // the same at load and now, so it is no edit and does not come back.
    const std::vector<Case> cases{
        {"nothing edited", {}, {}, {a, b}, {a, b}},
        {"one added", {}, {c}, {a, b}, {a, b, c}},
        {"added here and stored too: ours", {}, {aOff}, {a, b}, {aOff, b}},
        {"removed here", {a}, {}, {a, b}, {b}},
        {"changed here", {a}, {aOff}, {a, b}, {aOff, b}},
        {"loaded and left alone, not stored", {c}, {c}, {a}, {a}},
        {"nothing stored", {}, {c}, {}, {c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SimDefaults defaults;
        // For an empty stored list the key is left absent, so the last case covers a store with no
        // such key.
        if (!k.stored.empty()) defaults.set("ignoredApps", encoded(k.stored));
        EXPECT_EQ(StoredLists::rebased(defaults, k.atLoad, k.current), k.expected);
        defaults.setUnreadable(true);
        // The result is nullopt and not an empty list, so that a caller cannot take "cannot tell
        // yet" for "nothing stored".
        EXPECT_EQ(StoredLists::rebased(defaults, k.atLoad, k.current), std::nullopt)
            << "not while unreadable";
    }
}

TEST(MergedBlurRules, MergesStoredRulesWithTheBuiltIns) {
    const AppBlurRule a{"a", "A", "i", true};
    const AppBlurRule b{"b", "B", "i", false};
    // Shares its id with the built-in a but differs in name, icon and state, so it shows whose
    // fields win.
    const AppBlurRule userA{"a", "Mine", "j", false};
    const AppBlurRule own{"own", "Own", "k", true};
    // The rename needs both this bundle id and this exact name. The two rules further down match
    // in just one of them and must stay as they are.
    const AppBlurRule privateSafari{"com.apple.Safari", "Safari Private Windows", "safari.fill", true};
    const AppBlurRule renamedSafari{"com.apple.Safari", "Safari", "safari.fill", true};
    const AppBlurRule otherSafari{"com.apple.Safari", "Safari Private", "safari.fill", true};
    const AppBlurRule privateElsewhere{"org.example", "Safari Private Windows", "x", false};
    using Rules = std::vector<AppBlurRule>;
    using Ids = std::set<std::string>;
    struct Case {
        const char* name;
        // Nullopt means that nothing was stored and gives the defaults. An empty list means that
        // the user removed everything, and it stays empty when all built-ins were offered.
        std::optional<Rules> stored;
        // Nullopt stands for a store with no offered list and is merged as if nothing had been
        // offered yet.
        std::optional<Ids> offered;
        Rules rules;
        // The ids offered before together with those of all built-ins, so an id that is no longer
        // built in, such as "gone", is kept.
        Ids offeredAfter;
    };
    // In the fourth case own is stored and only a was offered. Since a is not stored, the user
    // must have removed it and it stays out, while b is new and is appended, which gives {own, b}.
    const std::vector<Case> cases{
        {"nothing stored: the defaults, whatever was offered", std::nullopt, Ids{"a"}, {a, b}, {"a", "b"}},
        {"stored without offered list: missing built-ins appended",
         Rules{own},
         std::nullopt,
         {own, a, b},
         {"a", "b"}},
        {"a stored built-in keeps the user's fields", Rules{userA}, std::nullopt, {userA, b}, {"a", "b"}},
        {"an offered built-in is not re-added", Rules{own}, Ids{"a"}, {own, b}, {"a", "b"}},
        {"foreign offered ids are kept", Rules{}, Ids{"gone", "a", "b"}, {}, {"a", "b", "gone"}},
        {"duplicates stay", Rules{own, own}, Ids{"a", "b"}, {own, own}, {"a", "b"}},
        {"private-window Safari rule renamed",
         Rules{privateSafari},
         Ids{"a", "b"},
         {renamedSafari},
         {"a", "b"}},
        {"another Safari name untouched", Rules{otherSafari}, Ids{"a", "b"}, {otherSafari}, {"a", "b"}},
        {"the name alone does not rename",
         Rules{privateElsewhere},
         Ids{"a", "b"},
         {privateElsewhere},
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The built-ins are passed in as just a and b, so these cases do not depend on the
        // program's real table.
        auto result = StoredLists::mergedBlurRules(c.stored, {a, b}, c.offered);
        EXPECT_EQ(result.rules, c.rules);
        EXPECT_EQ(result.offered, c.offeredAfter);
    }
}

} // namespace
} // namespace qc::test
