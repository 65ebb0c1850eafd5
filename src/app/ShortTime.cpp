/*
 * Turns a moment into a time of day through ICU, building the formatter anew on each call.
 */
#include "app/ShortTime.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace qc {

std::string shortTimeText(Date date, const std::string& localeIdentifier,
                          const std::string& timeZoneIdentifier) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(localeIdentifier.c_str())));
    // No formatter gives an empty text.
    if (!format) return {};
    // The formatter takes ownership of the zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneIdentifier)));
    icu::UnicodeString text;
    // UDate counts milliseconds: 1.5 seconds become 1500.
    const UDate milliseconds = date.secondsSince1970() * 1000.0;
    format->format(milliseconds, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace qc
