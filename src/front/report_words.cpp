#include "front/report_words.h"

#include "front/join_outcome.h"
#include "front/platform_words.h"
#include "front/say.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

std::string name_of(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// "an MP4 or QuickTime file", for a sentence; "" for Other.
const char* clip_format_name(ClipFormat format) {
    switch (format) {
        case ClipFormat::Mp4:
            return "an MP4 or QuickTime file";
        case ClipFormat::Matroska:
            return "a Matroska or WebM file";
        case ClipFormat::Avi:
            return "an AVI file";
        case ClipFormat::Asf:
            return "an ASF or WMV file";
        case ClipFormat::Text:
            return "a text file";
        case ClipFormat::Picture:
            return "a picture";
        case ClipFormat::Pdf:
            return "a PDF document";
        case ClipFormat::Archive:
            return "an archive";
        case ClipFormat::OfficeDocument:
            return "an office document";
        case ClipFormat::Other:
            break;
    }
    return "";
}

}  // namespace

std::string input_reason(const InputReport& input) {
    switch (input.status) {
        case InputStatus::Joined:
            return "joined";
        case InputStatus::NotRegularFile:
            // Only a folder carries an error here; the platforms' own words for
            // it ("Is a directory", "not supported on a directory") are not
            // the ones a user of a file manager knows.
            return input.error != 0 ? "Is a folder" : "Not a regular file";
        case InputStatus::ChangedWhileCopying:
            return "File changed while it was being joined";
        case InputStatus::EndedEarlyUnchanged:
            return "Ended before its stated size without having changed";
        case InputStatus::NotAttempted:
            return "Not joined";
        default:
            return system_error_text(input.error);
    }
}

std::string not_joined_reason(const JoinReport& report, const InputReport& input) {
    if (input.status == InputStatus::CannotWrite && says_output_disk_full(input.error))
        return "Not joined: the output's disk is full (" + shown_name(name_of(report.output_path)) + ")";
    return input_reason(input);
}

std::string clip_format_warning(ClipFormat format) {
    switch (format) {
        case ClipFormat::Other:
            return "";
        case ClipFormat::Mp4:
        case ClipFormat::Matroska:
        case ClipFormat::Avi:
        case ClipFormat::Asf:
            // The whole clip is in the output, but its one index describes
            // only itself: first in the output, it is all a player shows;
            // later, a player shows the clips before it and rarely this one.
            return std::string(clip_format_name(format)) +
                   ", which does not join end to end: a player shows it only when it comes first, and then stops at "
                   "its end";
        case ClipFormat::Text:
        case ClipFormat::Picture:
        case ClipFormat::Pdf:
        case ClipFormat::Archive:
        case ClipFormat::OfficeDocument:
            // Joined as given, since the user may mean it; a player skips
            // bytes it cannot read until the next clip's start.
            break;
    }
    return std::string(clip_format_name(format)) +
           ", not a video: it is joined as it stands, and a player shows nothing of it";
}

std::string trash_place(const std::string& trashed_path) {
    // A volume's own trash ($topdir/.Trash-UID, $topdir/.Trash/UID): not
    // every file manager shows it in the Trash, nor does `gio trash --list`.
    for (const char* volume_trash : {"/.Trash-", "/.Trash/"}) {
        const std::size_t at = trashed_path.rfind(volume_trash);
        const std::size_t files = trashed_path.rfind("/files/");
        if (at != std::string::npos && files != std::string::npos && files > at)
            return "the trash folder " + shown_name(trashed_path.substr(0, files));
    }
    return kTrashName;
}

std::string set_aside_where(const SetAsideOutput& aside) {
    return aside.place == SetAsidePlace::Trash ? "is in " + trash_place(aside.path)
                                               : "is kept as " + shown_name(name_of(aside.path));
}

std::string set_aside_sentence(const JoinReport& report) {
    if (!report.set_aside) return "";
    const SetAsideOutput& aside = *report.set_aside;
    const std::string output = shown_name(name_of(report.output_path));
    const std::string where = set_aside_where(aside);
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

std::string output_holds(const JoinReport& report) {
    if (!report.output_in_place()) return "";
    std::vector<std::string_view> joined;
    bool refused = false;
    for (const InputReport& input : report.inputs) {
        if (input.status == InputStatus::Joined) joined.push_back(input.path);
        refused = refused || input.status == InputStatus::CannotWrite;
    }
    if (!refused) return "";
    const std::string output = shown_name(name_of(report.output_path));
    if (joined.empty()) return output + " holds none of the inputs";
    // A few are named; many would make a line nobody reads, and the lines
    // before it name every input that is not in it.
    constexpr std::size_t kNamed = 3;
    if (joined.size() > kNamed)
        return output + " holds " + std::to_string(joined.size()) + " of the " + std::to_string(report.inputs.size()) +
               " files";
    std::string names;
    for (std::size_t i = 0; i < joined.size(); ++i)
        names += (i == 0 ? "" : i + 1 == joined.size() ? " and " : ", ") + shown_name(joined[i]);
    return output + " holds only " + names;
}

std::string nothing_joined(const std::string& output_path) {
    return "nothing joined; " + shown_name(output_path) + " not made";
}

std::string join_stopped(const std::string& output_path) {
    return "the join was stopped: " + shown_name(output_path) + " not made; any earlier " +
           shown_name(name_of(output_path)) + " is untouched";
}

void for_each_report_line(const JoinReport& report, const std::function<void(const std::string&)>& line) {
    for (const InputReport& input : report.inputs) {
        if (input.status != InputStatus::Joined && input.status != InputStatus::NotAttempted)
            line(shown_name(input.path) + ": " + not_joined_reason(report, input));
        else if (input.status == InputStatus::Joined && input.format != ClipFormat::Other)
            line(shown_name(input.path) + ": " + clip_format_warning(input.format));
    }
    if (const std::string holds = output_holds(report); !holds.empty()) line(holds);
    if (report.nothing_joined) {
        line(nothing_joined(report.output_path));
    } else if (report.output_error != 0) {
        line(shown_name(report.output_path) + ": " + system_error_text(report.output_error));
        if (const std::string advice = where_outputs_go(report); !advice.empty()) line(advice);
    } else if (report.abandoned) {
        line(join_stopped(report.output_path));
    } else if (const std::string aside = set_aside_sentence(report); !aside.empty()) {
        line(aside);
    }
}

std::vector<std::string> report_lines(const JoinReport& report) {
    std::vector<std::string> lines;
    for_each_report_line(report, [&lines](const std::string& line) { lines.push_back(line); });
    return lines;
}

std::string output_path_line(const JoinReport& report) { return shown_name(report.output_path); }

}  // namespace zarvik
