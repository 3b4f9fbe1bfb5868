// Joins the files of a list, in list order, into one new output file, and says
// what happened to each of them. It prints nothing; the front ends report.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "join/clip_format.h"
#include "join/set_aside.h"
#include "join/sorted_file_list.h"

namespace zarvik {

enum class InputStatus : std::uint8_t {
    Joined,               // every byte is in the output (a 0-byte file too)
    CannotOpen,           // open() or fstat() failed; error says why
    NotRegularFile,       // a folder, FIFO, device or socket: never opened
    CannotRead,           // a read failed part-way; its bytes were taken back out
    ChangedWhileCopying,  // written to, saved over, shortened or renamed while it was
                          // read; taken back out
    EndedEarlyUnchanged,  // fewer bytes than it stated, though it never changed
                          // (a sysfs file states a page); taken back out
    CannotWrite,          // the output refused its bytes (disk full, size limit)
    NotAttempted,         // the output could not be made, or the join was abandoned
};

struct InputReport {
    // The path as the joined list holds it: not a copy, so that a list of
    // half a million paths is held once. Read the report before that list
    // is cleared or added to.
    std::string_view path;
    std::uint64_t size = 0;  // length when opened
    int error = 0;  // the platform's error code (errno on POSIX), where the status has one
    // The byte-sized fields last: 32 bytes an input, not 40.
    InputStatus status = InputStatus::NotAttempted;
    ClipFormat format = ClipFormat::Other;  // told by its first bytes when it was opened
};

struct JoinReport {
    std::string output_path;
    int output_error = 0;  // error code: the output could not be made or put in place
    // The output could not even be begun in its folder: output_error came
    // from the folder as it was when the join started, not from a disk that
    // failed or changed during it.
    bool output_not_begun = false;
    bool abandoned = false;
    // Inputs were named but not one was joined: no output was made, so that an
    // earlier output of the same minute is not replaced by an empty file.
    bool nothing_joined = false;
    std::vector<InputReport> inputs;  // in list order; their paths are the list's
    // A finished output that does not stand under the output's name, and
    // where it went: the earlier one this join's output replaced, or this
    // join's own when the name stays another's.
    std::optional<SetAsideOutput> set_aside;

    bool output_in_place() const {
        return output_error == 0 && !abandoned && !nothing_joined &&
               (!set_aside || set_aside->reason == SetAsideReason::EarlierOutput);
    }
    bool everything_joined() const;
};

struct JoinProgress {
    std::size_t input_index;  // the input being copied
    std::size_t input_count;
    std::uint64_t input_copied;  // bytes of it copied so far
    std::uint64_t input_size;
    // The whole join: the bytes of the inputs before this one and of it so
    // far, of the inputs' sizes as known now (each as taken when opened,
    // those not yet opened as their names state them at the start).
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
};

// Return false to abandon the join: nothing then appears under the final name.
using JoinProgressHook = std::function<bool(const JoinProgress&)>;

// A hook that only asks whether to go on, for a run that shows no progress:
// the join then looks up no input's size ahead and keeps none, and the
// figures it is given are the input's place only.
struct GoOnCheck {
    bool (*go_on)();
    bool operator()(const JoinProgress&) const { return go_on(); }
};

// "mpg-HHMM.mpg" for the local time `start`: 24-hour, no date.
std::string output_file_name(std::time_t start);

// `output_folder` ends in "/". The output is "mpg-HHMM.mpg" there, for `start`.
// The report's input paths refer to `list`'s entries.
JoinReport join_files(const SortedFileList& list, const std::string& output_folder, std::time_t start,
                      const JoinProgressHook& progress = {});

}  // namespace zarvik
