/*
 * Turns the summary of a sharing stretch into a card with a title, a paragraph, a chip for each
 * messaging application and a closing hint. The optional focus outcome is examined in three
 * places, for the title, the paragraph and the desktop's wording of the hint, so a new outcome
 * kind needs a branch in all three. A missing outcome is a case of its own and reads as
 * unconfirmed. Nothing is kept between calls, and the close button only runs the callback it was
 * given.
 */
#include "popover/MissedNotificationsCard.h"

#include "core/Services.h"
#include "kit/Builders.h"

#include <cmath>

namespace qc {

std::string missedNotificationsTitle(const SuppressionSummary& summary) {
    if (!summary.focusOutcome) return "Focus result unconfirmed";
    switch (summary.focusOutcome->kind) {
    case FocusOutcome::Kind::confirmed:
        return "Notifications held while sharing";
    case FocusOutcome::Kind::unverified:
        return "Focus requested while sharing";
    case FocusOutcome::Kind::failed:
        return "Focus did not turn on";
    }
    // Reached only when the kind matches none of the cases above; it then reads like a missing
    // outcome.
    return "Focus result unconfirmed";
}

namespace {

// What became of the hold, for the desktop's words of where to look.
std::string_view outcomeName(const SuppressionSummary& summary) {
    // These words are passed to desktopText() as its second argument, so they are keys and not
    // text for the user.
    if (!summary.focusOutcome) return "unconfirmed";
    switch (summary.focusOutcome->kind) {
    case FocusOutcome::Kind::confirmed:
        return "confirmed";
    case FocusOutcome::Kind::unverified:
        return "unverified";
    case FocusOutcome::Kind::failed:
        return "failed";
    }
    return "unconfirmed";
}

} // namespace

// Builds the paragraph in two steps: a sentence chosen by the outcome, then a lead-in to the chips
// if any application was running.
std::string missedNotificationsDetail(const SuppressionSummary& summary) {
    // Whole minutes, halves away from zero; duration() is never negative.
    const auto minutes = static_cast<long long>(std::round(summary.duration() / 60));
    // For example, 29 seconds round to 0 and read "under a minute", 30 seconds round to 1 and read
    // "1 min", and 150 seconds are 2.5 minutes and read "3 min".
    const std::string held = minutes >= 1 ? std::to_string(minutes) + " min" : "under a minute";
    std::string text;
    if (!summary.focusOutcome) {
        text = "Quietcurtain could not confirm whether a Focus was on during the " + held +
               " you were sharing. Banners may have appeared.";
    } else {
        // Unlike the title, this switch has no fallback after it: a kind without a case would
        // leave the text empty.
        switch (summary.focusOutcome->kind) {
        case FocusOutcome::Kind::confirmed:
            text = "Banners were held for " + held +
                   " by your Focus. Anything it did not allow through is waiting in Notification Center.";
            break;
        case FocusOutcome::Kind::unverified:
            text =
                "Quietcurtain asked Shortcuts to turn a Focus on for " + held +
                ". This edition cannot see whether it did; if your Shortcuts ran, anything that arrived is "
                "in Notification Center.";
            break;
        case FocusOutcome::Kind::failed:
            // The outcome's own message opens the paragraph, so it has to be a complete sentence
            // with its full stop.
            text = summary.focusOutcome->message + " Banners could appear during the " + held +
                   " you were sharing.";
            break;
        }
    }
    // Only the outcome's sentence goes through desktopText(); the lead-in below is added
    // afterwards and stays as written.
    text = desktopText(text);
    if (!summary.commsApps.empty())
        text += " These comms apps were running — check them for missed messages:";
    return text;
}

Node MissedNotificationsCard(const SuppressionSummary& summary, std::function<void()> onDismiss) {
    Node header =
        HStack(8,
               {Image("bell.badge.fill").font(12, Weight::semibold).foreground(Color::red),
                Text(missedNotificationsTitle(summary)).font(12.5, Weight::semibold), Spacer(),
                Button(Image("xmark").font(10, Weight::bold).foreground(Color::secondary).frame(18, 18),
                       std::move(onDismiss))
                    .buttonStyle(ButtonStyle::plain)
                    .help("Dismiss")
                    .accessibilityLabel("Dismiss")},
               VAlign::center);
    // The application's name serves as both the key and the label of its chip, so two equal names
    // would give two equal keys.
    std::vector<Node> chips = ForEach(
        summary.commsApps, [](const std::string& name) { return name; },
        [](const std::string& name) {
            return Text(name)
                .font(10.5, Weight::medium)
                .foreground(Color::primary)
                .padding(EdgeInsets{3, 8, 3, 8})
                .background(Capsule().fill(Color::red.opacity(0.14)));
        });
    // Read before the chips are moved into the layout. It agrees with the colon that ends the
    // paragraph, since both depend on whether commsApps is empty.
    const bool hasApps = !chips.empty();
    return VStack(
               8,
               {std::move(header),
                Text(missedNotificationsDetail(summary))
                    .font(11.5)
                    .foreground(Color::secondary)
                    .fixedSize(false, true),
                When(hasApps, [&] { return FlowLayout(6, std::move(chips)); }),
                Text(desktopText("Open Notification Center (click the date & time in the menu bar) to review "
                                 "them.",
                                 outcomeName(summary)))
                    .font(10.5)
                    .foreground(Color::tertiary)
                    .fixedSize(false, true)},
               HAlign::leading)
        .padding(12)
        .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(12, CornerStyle::continuous).fill(Color::red.opacity(0.08)))
        .overlay(RoundedRectangle(12, CornerStyle::continuous).stroke(Color::red.opacity(0.2), 1));
}

} // namespace qc
