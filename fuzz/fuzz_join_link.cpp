// Feeds arbitrary calendar texts to the join-link search, the occurrence id and the scan of one event.
//
// Input layout: one byte of flags (which of the five texts are present, all-day), eight bytes of start
// date (a double, NaN and infinities included), then the texts separated by NUL bytes in the order
// identifier, title, URL, notes, location. Missing bytes read as zero or empty.
//
// Beyond not crashing, the fast search must agree with the plain row-by-row search of the patterns.
#include "detection/CalendarCandidate.h"
#include "detection/CalendarScan.h"
#include "detection/JoinLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_join_link: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t flags = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
    input.remove_prefix(input.empty() ? 0 : 1);
    double startSeconds = 0;
    std::memcpy(&startSeconds, input.data(), std::min(input.size(), sizeof startSeconds));
    input.remove_prefix(std::min(input.size(), sizeof startSeconds));

    std::optional<std::string> texts[5];
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        if (flags & (1u << i)) texts[i] = std::string(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }

    qc::CalendarEvent event;
    event.identifier = texts[0];
    event.title = texts[1];
    event.url = texts[2];
    event.notes = texts[3];
    event.location = texts[4];
    event.start = qc::Date::since1970(startSeconds);
    event.end = qc::Date::since1970(startSeconds + 1800.0);
    event.isAllDay = (flags & 0x20) != 0;

    const auto found = qc::joinLinkService(event);
    const auto text = qc::joinLinkText(event);
    require(found == (text ? qc::joinLinkServiceRowByRow(*text) : std::nullopt),
            "the event's search and the row-by-row search disagree");
    if (text)
        require(qc::joinLinkServiceIn(*text) == found, "the text's search and the event's search disagree");

    const std::string id = qc::occurrenceID(event.identifier, event.title, *event.start);
    const std::string& stem = event.identifier ? *event.identifier : event.title ? *event.title : "meeting";
    require(id.size() > stem.size() && id.compare(0, stem.size(), stem) == 0 && id[stem.size()] == '@',
            "the occurrence id does not start with its stem and an at sign");
    const std::string_view seconds = std::string_view(id).substr(stem.size() + 1);
    require(!seconds.empty() && seconds.find_first_not_of("-0123456789") == std::string_view::npos,
            "the occurrence id does not end in whole seconds");

    qc::CalendarScanInput scan;
    scan.now = qc::Date::since1970(startSeconds - 60.0);
    scan.calendarCount = 1;
    scan.events = {event};
    scan.leadMinutes = static_cast<std::int64_t>(flags) - 128;
    const auto result = qc::scanCalendarEvents(scan);
    require(result.candidates.size() <= 1 && result.duePhases.size() <= result.candidates.size(),
            "one event made more than one candidate or phase");
    return 0;
}
