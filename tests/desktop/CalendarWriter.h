#pragma once

// A calendar on this computer in the test's calendar service, made and edited through the service's
// client library from this process, as the user's calendar application would. The library keeps one
// source registry per process, whose signals go to the thread that made it: open the store under test
// first, so that it is the store's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {

class CalendarWriter {
public:
    // Makes the calendar (source uid, display name title); the account's address, when given, is the
    // user's own in it. problem() says why when it could not.
    CalendarWriter(const std::string& uid, const std::string& title, const std::string& ownerAddress = {});
    ~CalendarWriter();
    CalendarWriter(const CalendarWriter&) = delete;
    CalendarWriter& operator=(const CalendarWriter&) = delete;

    const std::string& problem() const { return problem_; }
    // Adds one event from its iCalendar text (a VEVENT); false, with problem() set, when refused.
    bool add(const std::string& vevent);
    // Adds many events in a few calls, a thousand at a time.
    bool addAll(const std::vector<std::string>& vevents);
    // Stores one occurrence of a repeating event apart (a VEVENT with its RECURRENCE-ID).
    bool changeOccurrence(const std::string& vevent);
    // Switches the whole calendar off, as the user does in the calendar application.
    bool disable();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string problem_;
};

} // namespace qc::test
