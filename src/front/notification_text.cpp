#include "front/notification_text.h"

#include "front/join_outcome.h"

namespace zarvik {

NotificationText notification_text(const JoinReport& report, bool replaced_earlier) {
    const JoinOutcome outcome = outcome_of(report);
    NotificationText text;
    text.output_made = outcome.output_made;
    text.failed = outcome.failed;
    // The title says at once when something went wrong; the body says what.
    text.summary = outcome.failed ? outcome.headline : outcome.summary;
    text.body = dialog_text(outcome);
    if (replaced_earlier && outcome.output_made)
        text.body += " It took the place of an earlier " + outcome.output_name + ".";
    return text;
}

}  // namespace zarvik
