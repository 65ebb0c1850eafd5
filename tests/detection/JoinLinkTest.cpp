/*
 * Checks how meeting links are found in calendar text and which service they are put down to. Most
 * tables go through serviceOf, which prepares the text with joinLinkText, searches it with
 * joinLinkServiceIn and compares the answer with the slower joinLinkServiceRowByRow. The event
 * tests do the same with whole CalendarEvent values through joinLinkService. The last tests pin
 * the decoding and the pattern that defines a link.
 */
#include "detection/JoinLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

// Puts the text in the first field alone, so what is searched is the row's text with slashes and
// colons decoded. No text and no link both come back as std::nullopt.
std::optional<std::string> serviceOf(const std::string& linkText) {
    const auto decoded = joinLinkText(linkText, std::nullopt, std::nullopt);
    if (!decoded) return std::nullopt;
    const auto found = joinLinkServiceIn(*decoded);
    // The one-pass search must give the answer of searching row by row.
    const auto reference = joinLinkServiceRowByRow(*decoded);
    // Every row thereby tests two things: the expected service, and that the fast search agrees
    // with the reference. A wrong entry in the service table would fail only the first, a fault in
    // the fast search usually both.
    EXPECT_EQ(found, reference) << "one pass and row by row disagree";
    if (!found) return std::nullopt;
    return std::string(found->name);
}

struct LinkCase {
    const char* name;
    std::string text;
    std::optional<std::string> service;
};

// Sub-domains may come before the host, letter case does not count, and no scheme is needed. A
// slash or bracket before the host is fine, since neither can belong to a host name.
// Percent-encoded links are found because decoding comes first, which also uncovers a link carried
// in another link's query.
TEST(JoinLink, RecognisesEachServicesLinks) {
    const std::vector<LinkCase> cases{
        {"zoom", "https://zoom.us/j/123456", "Zoom"},
        {"zoom with sub-domain", "https://us02web.zoom.us/j/8?pwd=x", "Zoom"},
        {"zoom upper case", "HTTPS://US02WEB.ZOOM.US/J/1", "Zoom"},
        {"zoom without scheme", "Dial in: zoom.us/j/1", "Zoom"},
        {"teams company", "https://teams.microsoft.com/l/meetup-join/19%3ameeting", "Microsoft Teams"},
        {"teams consumer", "https://teams.live.com/meet/9", "Microsoft Teams"},
        {"teams cloud", "https://teams.cloud.microsoft/meet/9", "Microsoft Teams"},
        {"meet", "https://meet.google.com/abc-defg-hij", "Google Meet"},
        {"webex", "https://acme.webex.com/meet/pat", "Cisco Webex"},
        {"webex with hyphenated labels", "https://my-org.eu-1.webex.com/j", "Cisco Webex"},
        {"after a slash", "see x/zoom.us/j", "Zoom"},
        {"in brackets", "(https://meet.google.com/x)", "Google Meet"},
        {"non-ASCII after the slash", "zoom.us/\u00e9", "Zoom"},
        {"teams percent-encoded", "https%3A%2F%2Fteams.microsoft.com%2Fl%2Fmeetup-join", "Microsoft Teams"},
        {"teams percent-encoded lower case", "https%3a%2f%2fteams.microsoft.com%2fl", "Microsoft Teams"},
        {"inside another link's query", "https://safe.example/?u=https%3A%2F%2Fzoom.us%2Fj%2F1", "Zoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serviceOf(c.text), c.service);
    }
}

// A link needs a host that starts cleanly, a slash right after it and a character other than white
// space after that. A letter, digit, hyphen or dot directly before the host makes it part of
// another name, as in "notzoom.us". "zoom.us%2Ej" fails because only slashes and colons are
// decoded, so no slash ever follows the host.
TEST(JoinLink, NearMissesAreNoLinks) {
    const std::vector<LinkCase> cases{
        {"host preceded by a letter", "https://notzoom.us/j/1", std::nullopt},
        {"host preceded by a digit", "1zoom.us/j", std::nullopt},
        {"host preceded by a hyphen", "evil-zoom.us/j", std::nullopt},
        {"host preceded by a lone dot", " .zoom.us/j", std::nullopt},
        {"nothing after the slash", "https://zoom.us/", std::nullopt},
        {"white space after the slash", "https://zoom.us/ j", std::nullopt},
        {"no-break space after the slash", "https://zoom.us/\u00a0j", std::nullopt},
        {"no slash", "zoom.us", std::nullopt},
        {"host continues", "https://zoom.usx/j", std::nullopt},
        {"host is a sub-domain of another", "https://zoom.us.example.com/j", std::nullopt},
        {"other domain", "https://zoom.com/j", std::nullopt},
        {"teams on another company domain", "https://teams.microsoft.co/x", std::nullopt},
        {"google without meet", "https://google.com/meet", std::nullopt},
        {"only the name", "Zoom call with Webex backup", std::nullopt},
        {"other escape left alone", "zoom.us%2Ej", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serviceOf(c.text), c.service);
    }
}

// The search cannot stop at the first link in the text, since a later one may belong to an earlier
// table row. In "webex.com/a then teams.live.com/b" the Webex link comes first, yet Teams stands
// higher in the table and wins.
TEST(JoinLink, TableOrderWinsOverPositionInTheText) {
    const std::vector<LinkCase> cases{
        {"meet before zoom", "https://meet.google.com/a https://zoom.us/j/1", "Zoom"},
        {"webex before teams", "webex.com/a then teams.live.com/b", "Microsoft Teams"},
        // The zoom link starts right after the webex link's slash: its run must still be searched.
        {"zoom right after a webex slash", "webex.com/zoom.us/j", "Zoom"},
        {"zoom inside a meet link's path", "meet.google.com/x.zoom.us/j", "Zoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serviceOf(c.text), c.service);
    }
}

// The search walks UTF-8 bytes and asks the engine only about runs that end in a host; these texts are
// where such a walk could part from the engine's reading of the whole text.
TEST(JoinLink, AgreesWithTheEngineOnCaseFoldingLabelsAndMalformedText) {
    const std::vector<LinkCase> cases{
        {"long s stands for s", "https://zoom.u\u017F/j", "Zoom"},
        {"long s before the host is a letter", "\u017Fzoom.us/j", std::nullopt},
        {"Kelvin sign before the host is a letter", "\u212Azoom.us/j", std::nullopt},
        {"non-ASCII letter before the host is not in the class", "\u00E9zoom.us/j", "Zoom"},
        {"many labels", "x.y-1.z.zoom.us/j", "Zoom"},
        {"a hyphen is a label", "-.zoom.us/j", "Zoom"},
        {"an empty label", "a..zoom.us/j", std::nullopt},
        {"a leading dot", ".zoom.us/j", std::nullopt},
        {"a host inside a label", "zoom.us.zoom.us/j", "Zoom"},
        {"line separator after the slash", "zoom.us/\u2028", std::nullopt},
        {"ideographic space after the slash", "zoom.us/\u3000x", std::nullopt},
        {"four-byte character after the slash", "zoom.us/\U0001F600", "Zoom"},
        {"stray byte after the slash", "zoom.us/\xff", "Zoom"},
        {"cut sequence after the slash", "zoom.us/\xe2\x80", "Zoom"},
        {"stray lead byte before the host", "\xc5zoom.us/j", "Zoom"},
        {"stray continuation byte before the host", "\xbfzoom.us/j", "Zoom"},
        {"the same snippet again", "https://zoom.u\u017F/j", "Zoom"},
        // A quick test of the eight bytes before each slash comes before the walk: it folds case by one
        // bit and leaves anything outside ASCII and anything too short to the walk.
        {"fewer than eight bytes before the slash", "zoom.us/j", "Zoom"},
        {"capitals in the last eight bytes", "https://teams.microsoFT.COM/l", "Microsoft Teams"},
        {"long s in the last eight bytes", "https://teams.micro\u017Foft.com/l", "Microsoft Teams"},
        {"a control byte that the fold makes a dot", "https://zoom\x0Eus/j", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serviceOf(c.text), c.service);
    }
}

// Each event starts with a Zoom link in its title. If the title were searched, the rows expecting
// another service or none would report Zoom.
TEST(JoinLink, SearchesUrlNotesAndLocationButNeverTheTitle) {
    struct Case {
        const char* name;
        CalendarEvent event;
        std::optional<std::string> service;
    };
    CalendarEvent base;
    base.title = "Planning https://zoom.us/j/1";
    // Edits a copy, so a field set for one row does not leak into the next.
    auto with = [&](auto edit) {
        CalendarEvent e = base;
        edit(e);
        return e;
    };
    const std::vector<Case> cases{
        {"title only", base, std::nullopt},
        {"url", with([](CalendarEvent& e) { e.url = "https://meet.google.com/x"; }), "Google Meet"},
        {"notes", with([](CalendarEvent& e) { e.notes = "Join: https://teams.live.com/meet/1"; }),
         "Microsoft Teams"},
        {"location", with([](CalendarEvent& e) { e.location = "acme.webex.com/meet/pat"; }), "Cisco Webex"},
        {"meet in notes, zoom in location", with([](CalendarEvent& e) {
             e.notes = "https://meet.google.com/x";
             e.location = "https://zoom.us/j/2";
         }),
         "Zoom"},
        // Fields are joined by a space: a host ending one field and a path starting the next are no link.
        {"fields do not run together", with([](CalendarEvent& e) {
             e.url = "zoom.us";
             e.notes = "/j/1";
         }),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = joinLinkService(c.event);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(found->name)) : std::nullopt, c.service);
        const auto text = joinLinkText(c.event);
        // The reference runs on the joined text of the same event, so searching the fields
        // separately must give the same answer as searching them together.
        EXPECT_EQ(found, text ? joinLinkServiceRowByRow(*text) : std::nullopt)
            << "fields searched one by one";
    }
}

// With nothing to search the result is std::nullopt, not an empty text. In the last case "%%2F2F"
// becomes "%/2F": the decoded slash is not read again together with its neighbours.
TEST(JoinLink, LinkTextJoinsThePresentFieldsAndDecodesSlashesAndColons) {
    EXPECT_EQ(joinLinkText(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(joinLinkText(std::string(), std::nullopt, std::nullopt), std::nullopt);
    // A present empty field keeps its place.
    EXPECT_EQ(joinLinkText(std::string(), std::string("n"), std::string("l")), " n l");
    // Both letter cases of the escapes are decoded. The missing middle field adds no separator, so
    // one space stands before the "x", unlike an empty field that is present.
    EXPECT_EQ(joinLinkText(std::string("a%2Fb%2fc%3Ad%3a"), std::nullopt, std::string("x")), "a/b/c:d: x");
    // One pass each: a decoded slash does not form a new escape.
    EXPECT_EQ(joinLinkText(std::string("%%2F2F%3%2FA"), std::nullopt, std::nullopt), "%/2F%3/A");
}

TEST(JoinLink, EachPatternHasTheSharedShape) {
    // The parts are a check that no host character comes before, any number of labels each ending
    // in a dot, the host, a slash and one character that is not white space. The dots of the host
    // are escaped, since a bare one would also accept "zoomxus".
    EXPECT_EQ(joinLinkPattern("zoom.us"), "(?<![A-Za-z0-9.-])(?:[A-Za-z0-9-]+\\.)*zoom\\.us/[^\\s]");
    // Pins the number of table rows, so adding a host fails here until the count is raised. Rows
    // are hosts, not services: Microsoft Teams is reached through three of them.
    EXPECT_EQ(kJoinLinkServices.size(), 6u);
}

} // namespace
} // namespace qc
