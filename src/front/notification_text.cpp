#include "front/notification_text.h"

#include "front/join_outcome.h"

namespace zarvik {

NotificationText notification_text(const JoinReport& report) {
    const JoinOutcome outcome = outcome_of(report);
    NotificationText text;
    text.output_made = outcome.output_made;
    text.failed = outcome.failed;
    // The title says at once when something went wrong.
    text.summary = outcome.failed ? outcome.headline : outcome.summary;
    text.body = brief_text(outcome);
    return text;
}

}  // namespace zarvik
