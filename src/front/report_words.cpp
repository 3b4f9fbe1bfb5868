#include "front/report_words.h"

#include "front/platform_words.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

std::string name_of(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

}  // namespace

std::string set_aside_sentence(const JoinReport& report) {
    if (!report.set_aside) return "";
    const SetAsideOutput& aside = *report.set_aside;
    const std::string output = name_of(report.output_path);
    const std::string where = aside.place == SetAsidePlace::Trash ? std::string("is in ") + kTrashName
                                                                  : "is kept as " + name_of(aside.path);
    switch (aside.reason) {
        case SetAsideReason::EarlierOutput:
            return "the earlier " + output + " " + where;
        case SetAsideReason::StartedEarlier:
            return "a join that started later holds " + output + "; this join's output " + where;
        case SetAsideReason::NameInUse:
            return "the earlier " + output + " is in use by another program; this join's output " + where;
        case SetAsideReason::FolderAtName:
            return "a folder has the name " + output + "; this join's output " + where;
        case SetAsideReason::TakenAway:
            return output + " no longer holds this join's output; another join or program moved it";
    }
    return "";
}

std::string not_joined_reason(const JoinReport& report, const InputReport& input) {
    if (input.status == InputStatus::CannotWrite && says_output_disk_full(input.error))
        return "Not joined: the output's disk is full (" + name_of(report.output_path) + ")";
    return input.reason();
}

}  // namespace zarvik
