#pragma once

#include "core/Records.h"
#include "kit/Node.h"

#include <functional>
#include <string>

namespace qc {

// The card after a stretch of held notifications: what became of banners and for how long, the
// messaging applications that were running (as chips that wrap), and where to review what arrived.
// onDismiss runs on the card's close button; the card leaves once the summary is gone.
Node MissedNotificationsCard(const SuppressionSummary& summary, std::function<void()> onDismiss);

// The card's title and paragraph, which depend on what became of the Focus request.
std::string missedNotificationsTitle(const SuppressionSummary& summary);
std::string missedNotificationsDetail(const SuppressionSummary& summary);

} // namespace qc
