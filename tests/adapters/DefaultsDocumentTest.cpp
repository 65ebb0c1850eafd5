/*
 * Checks how DefaultsDocument reads the text of a JSON object and how edited() turns it into a new
 * document with some members changed. A table pins the exact text for single calls, covering
 * layout, duplicate keys and escapes. A second test runs 400 rounds of random edits, each on the
 * result of the last, beside a plain vector of members that afterEdits() changes by the same
 * rules. After each round expectMatches() compares the two by text, size, lookup, order and a
 * fresh parse.
 */
#include "adapters/posix/DefaultsDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qc {
namespace {

struct Member {
    std::string key;     // as read
    std::string keyText; // as written, quotes included
    std::string value;
};

// Copies the views into strings, in document order, so the result does not depend on the document
// staying alive.
std::vector<std::pair<std::string, std::string>> membersOf(const DefaultsDocument& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    doc.forEachMember([&](std::string_view key, std::string_view value) { out.emplace_back(key, value); });
    return out;
}

// What an edited document must be: its text is the written form of the model, every key finds its
// value, and reading the text again gives the same members.
void expectMatches(const DefaultsDocument& doc, const std::vector<Member>& model) {
    // Builds the written form by hand: no members give "{}" and a newline, while a and b give an
    // opening brace, one line each indented by two spaces with a comma between, and the closing
    // brace on its own line.
    std::string text = "{";
    for (std::size_t i = 0; i < model.size(); ++i)
        text += (i ? ",\n  " : "\n  ") + model[i].keyText + ": " + model[i].value;
    text += model.empty() ? "}\n" : "\n}\n";
    EXPECT_EQ(doc.text(), text);
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next round.
    ASSERT_EQ(doc.size(), model.size());
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& m : model) {
        expected.emplace_back(m.key, m.value);
        auto found = doc.find(m.key);
        EXPECT_TRUE(found && *found == m.value) << m.key;
    }
    EXPECT_EQ(membersOf(doc), expected);
    auto again = DefaultsDocument::parse(doc.text());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(membersOf(*again), expected);
}

TEST(DefaultsDocument, AnEditKeepsEveryOtherMemberAsWrittenAndWritesOneMemberALine) {
    // An edit's value is JSON text put in as it is; an edit without a value, written as nullopt or
    // {}, removes the key.
    struct Case {
        const char* name;
        std::string text;
        std::vector<DefaultsEdit> edits;
        std::string expected;
    };
    const std::string written = "{\n  \"a\": 1,\n  \"b\": [1, 2],\n  \"c\": \"x\"\n}\n";
    // Some rows carry rules of their own. Even an empty list of edits brings foreign spacing into
    // the written layout. With a key given twice, the last value stands at the first place: a is
    // 1, then 3, and comes out as 3 before b. In the row of repeated edits, a ends as 6 in its old
    // place, n is added and removed and so never appears, and m is written once, as 3.
    const std::vector<Case> cases{
        {"a value in the middle",
         written,
         {{"b", "20"}},
         "{\n  \"a\": 1,\n  \"b\": 20,\n  \"c\": \"x\"\n}\n"},
        {"first and last go, one comes",
         written,
         {{"a", std::nullopt}, {"c", std::nullopt}, {"d", "true"}},
         "{\n  \"b\": [1, 2],\n  \"d\": true\n}\n"},
        {"everything goes", written, {{"a", {}}, {"b", {}}, {"c", {}}}, "{}\n"},
        {"a key absent is removed", written, {{"zz", std::nullopt}}, written},
        {"the last edit of a key counts, at its place",
         written,
         {{"a", "5"},
          {"a", std::nullopt},
          {"a", "6"},
          {"n", "1"},
          {"n", std::nullopt},
          {"m", "2"},
          {"m", "3"}},
         "{\n  \"a\": 6,\n  \"b\": [1, 2],\n  \"c\": \"x\",\n  \"m\": 3\n}\n"},
        {"another tool's layout",
         R"({"a":1 , "b" :  [1,  2]})",
         {{"a", "2"}},
         "{\n  \"a\": 2,\n  \"b\": [1,  2]\n}\n"},
        {"members apart as they are not written",
         "{\"a\": 1,   \"b\": 2}",
         {{"c", "3"}},
         "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}\n"},
        {"one space too many", "{\n   \"a\": 1,\n  \"b\": 2\n}\n", {}, "{\n  \"a\": 1,\n  \"b\": 2\n}\n"},
        {"a byte order mark",
         "\xEF\xBB\xBF{\n  \"a\": 1\n}\n",
         {{"b", "2"}},
         "{\n  \"a\": 1,\n  \"b\": 2\n}\n"},
        {"a key given twice",
         "{\n  \"a\": 1,\n  \"b\": 2,\n  \"a\": 3\n}\n",
         {{"b", "4"}},
         "{\n  \"a\": 3,\n  \"b\": 4\n}\n"},
        {"an escaped key stays as written",
         R"({"\u0041": 1, "b": 2})",
         {{"A", "7"}, {"b", std::nullopt}},
         "{\n  \"\\u0041\": 7\n}\n"},
        {"new keys that need escaping",
         "{}",
         {{"q\"uote", "1"}, {"tab\t", "2"}, {"caf\xc3\xa9", "3"}},
         "{\n  \"q\\\"uote\": 1,\n  \"tab\\t\": 2,\n  \"caf\xc3\xa9\": 3\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = DefaultsDocument::parse(c.text);
        ASSERT_TRUE(doc.has_value());
        auto edited = doc->edited(c.edits);
        ASSERT_TRUE(edited.has_value());
        EXPECT_EQ(edited->text(), c.expected);
        // This holds for foreign layouts and the byte order mark too: a parsed document gives back
        // its input byte for byte.
        EXPECT_EQ(doc->text(), c.text); // the document edited is left as it was
        auto reread = DefaultsDocument::parse(c.expected);
        ASSERT_TRUE(reread.has_value());
        // The members edited() holds must be those a fresh parse of the expected text finds, not
        // just print the same.
        EXPECT_EQ(membersOf(*edited), membersOf(*reread));
    }
}

// The members a list says edited() leaves: the last edit of each key counts, a member present stays in
// its place or goes, a new key goes at the end in the order of its first edit.
std::vector<Member> afterEdits(const std::vector<Member>& before, const std::vector<DefaultsEdit>& edits) {
    // Gives null when no edit names the key, which is different from a last edit that removes it.
    auto lastEdit = [&](const std::string& key) -> const DefaultsEdit* {
        const DefaultsEdit* last = nullptr;
        for (const auto& e : edits)
            if (e.key == key) last = &e;
        return last;
    };
    std::vector<Member> after;
    for (const auto& m : before) {
        const DefaultsEdit* e = lastEdit(m.key);
        if (!e)
            after.push_back(m);
        else if (e->valueText)
            after.push_back({m.key, m.keyText, *e->valueText});
    }
    // Second pass, for new keys only. Edits m=2, p=1, m=3 append m as 3 and then p: the first edit
    // sets the place, the last one the value, and the second m is skipped because it is already in
    // the list.
    for (const auto& e : edits) {
        std::string key(e.key);
        auto present = [&](const Member& m) { return m.key == key; };
        if (std::any_of(before.begin(), before.end(), present) ||
            std::any_of(after.begin(), after.end(), present))
            continue;
        if (const DefaultsEdit* last = lastEdit(key); last->valueText)
            after.push_back({key, nlohmann::json(key).dump(), *last->valueText});
    }
    return after;
}

// Many edits in a row, each made on the last document: keys come and go (growing and rebuilding the
// index), escaped keys among them, several edits of one key in one call.
TEST(DefaultsDocument, EditsInARowFindEveryKeyAndWriteWhatAListWould) {
    const std::string start = R"({"\u00e9t\u00e9": 1, "k1": 2, "q\"x": 3, "k2": {"deep": [1]}})";
    // The same four members as in the start text, written out by hand; the two must be changed
    // together.
    std::vector<Member> model{
        {"\xc3\xa9t\xc3\xa9", R"("\u00e9t\u00e9")", "1"},
        {"k1", R"("k1")", "2"},
        {"q\"x", R"("q\"x")", "3"},
        {"k2", R"("k2")", R"({"deep": [1]})"},
    };
    // With k0 to k39 the pool has 44 keys, among them the four of the start text, so edits hit
    // present and absent keys alike.
    std::vector<std::string> pool{"\xc3\xa9t\xc3\xa9", "q\"x", "line\nbreak", "caf\xc3\xa9"};
    for (int i = 0; i < 40; ++i)
        pool.push_back("k" + std::to_string(i));
    auto doc = DefaultsDocument::parse(start);
    ASSERT_TRUE(doc.has_value());
    // A fixed seed, and remainders instead of a library distribution, give the same edits on every
    // run and platform, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<DefaultsEdit> edits;
        // Usually 1 to 4 edits, but up to 40 in rounds 0, 50, 100 and so on, where one key is
        // likely to be edited several times in a call.
        const auto count = 1 + random() % (round % 50 == 0 ? 40 : 4);
        for (std::size_t e = 0; e < count; ++e) {
            const std::string& key = pool[random() % pool.size()];
            if (random() % 3 == 0)
                edits.push_back({key, std::nullopt});
            else
                edits.push_back({key, std::to_string(random() % 1000)});
        }
        auto next = doc->edited(edits);
        ASSERT_TRUE(next.has_value());
        // The model takes the same edits before the comparison; skipping a round would put all
        // later ones out of step.
        model = afterEdits(model, edits);
        expectMatches(*next, model);
        doc = std::move(next);
    }
}

} // namespace
} // namespace qc
