#pragma once

#include "platform/EventStore.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// A meeting service whose join links make a calendar event a meeting worth arming for.
struct JoinLinkService {
    std::string_view name; // shown in the session label and the next-meeting line
    std::string_view host; // the join-link host, lower case

    constexpr bool operator==(const JoinLinkService&) const = default;
};

// In matching order: when a text holds links of several services, the earliest row wins, wherever its link
// stands in the text.
inline constexpr std::array<JoinLinkService, 6> kJoinLinkServices{{
    {"Zoom", "zoom.us"},
    {"Microsoft Teams", "teams.microsoft.com"},
    {"Microsoft Teams", "teams.live.com"},
    {"Microsoft Teams", "teams.cloud.microsoft"},
    {"Google Meet", "meet.google.com"},
    {"Cisco Webex", "webex.com"},
}};

// The ICU pattern of one host (matched case-insensitively): the host behind any number of sub-domain labels,
// then a slash and one character that is not white space; the character before the match must not be an
// ASCII letter, digit, dot or hyphen, so "notzoom.us/j" is no Zoom link.
std::string joinLinkPattern(std::string_view host);

// The text searched for a join link: the URL, the notes and the location, those present joined by one
// space, with "%2F" and "%3A" (either letter case) decoded so that a link inside another link's query still
// counts. None when there is nothing to search. The title is never searched: naming a service is no link.
std::optional<std::string> joinLinkText(const SharedText& url, const SharedText& notes,
                                        const SharedText& location);
std::optional<std::string> joinLinkText(const CalendarEvent& event);

// The service of the first row whose pattern matches anywhere in an already decoded link text; none when no
// row matches. The patterns are compiled once; the text is walked once, and the regular-expression engine
// is asked only about the stretches that end in a host.
std::optional<JoinLinkService> joinLinkServiceIn(std::string_view linkText);

// The service whose join link the event carries in its URL, notes or location.
std::optional<JoinLinkService> joinLinkService(const CalendarEvent& event);

// The same answer as joinLinkServiceIn, found the slow way: each row's own pattern searched over the whole
// text in row order. It is the definition the one-pass search is checked against.
std::optional<JoinLinkService> joinLinkServiceRowByRow(std::string_view linkText);

} // namespace qc
