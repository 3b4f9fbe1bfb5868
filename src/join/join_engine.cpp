#include "join/join_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "join/copy.h"
#include "join/output_file.h"

namespace zarvik {
namespace {

// The smallest page Linux uses.
constexpr off_t kOnePage = 4096;

class InputFile {
public:
    explicit InputFile(const std::string& path) {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once
        // instead of hanging the join; it is cleared again for regular files.
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    ~InputFile() {
        if (fd_ >= 0) close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens the input and fills in its size; on failure fills in the status.
bool open_input(InputFile& input, InputReport& report) {
    struct stat info {};
    if (input.fd() < 0 || fstat(input.fd(), &info) != 0) {
        report.status = InputStatus::CannotOpen;
        report.error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        report.status = InputStatus::NotRegularFile;
        report.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        return false;
    }
    // O_NONBLOCK is the only flag it was opened with that F_SETFL sets, so
    // setting none clears it and leaves the rest: the same as reading the
    // flags first, one system call a file fewer (20,000 files: 20,000 calls).
    fcntl(input.fd(), F_SETFL, 0);
    // A file of one page at most is read in one go whatever the read-ahead,
    // so advising it is a system call for nothing (20,000 small files: 20,000).
    if (info.st_size > kOnePage) posix_fadvise(input.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    report.size = static_cast<std::uint64_t>(info.st_size);
    // The head is read where it lies: the copy still starts at offset 0.
    unsigned char head[kClipFormatHeadSize];
    const ssize_t got = pread(input.fd(), head, sizeof head, 0);
    if (got > 0) report.format = clip_format_of(std::span(head, static_cast<std::size_t>(got)));
    return true;
}

InputStatus status_of(const CopyResult& copy) {
    if (copy.failed_on_write) return InputStatus::CannotWrite;
    if (copy.error != 0) return InputStatus::CannotRead;
    return InputStatus::ShrankWhileCopying;
}

}  // namespace

std::string InputReport::reason() const {
    switch (status) {
        case InputStatus::Joined:
            return "joined";
        case InputStatus::NotRegularFile:
            return error != 0 ? std::strerror(error) : "Not a regular file";
        case InputStatus::ShrankWhileCopying:
            return "File shrank while it was being joined";
        case InputStatus::NotAttempted:
            return "Not joined";
        default:
            return std::strerror(error);
    }
}

bool JoinReport::everything_joined() const {
    if (!output_in_place()) return false;
    for (const InputReport& input : inputs)
        if (input.status != InputStatus::Joined) return false;
    return true;
}

std::string output_file_name(std::time_t start) {
    std::tm local{};
    localtime_r(&start, &local);
    char hhmm[8];
    std::strftime(hhmm, sizeof hhmm, "%H%M", &local);
    return std::string("mpg-") + hhmm + ".mpg";
}

JoinReport join_files(const SortedFileList& list, const std::string& output_folder, std::time_t start,
                      const JoinProgressHook& progress) {
    JoinReport report;
    report.output_path = output_folder + output_file_name(start);
    const std::size_t count = list.count();
    report.inputs.resize(count);
    for (std::size_t i = 0; i < count; ++i) report.inputs[i].path = list.entry(i);

    OutputFile output(output_folder);
    if (output.error() != 0) {
        report.output_error = output.error();
        return report;
    }

    for (std::size_t i = 0; i < count && !report.abandoned; ++i) {
        InputReport& input = report.inputs[i];
        InputFile file(input.path);
        if (!open_input(file, input)) continue;

        auto on_step = [&](std::uint64_t copied) {
            return !progress || progress(JoinProgress{i, count, copied, input.size});
        };
        if (!on_step(0)) {
            report.abandoned = true;
            break;
        }
        // Without a hook, no callback at all: wrapping on_step would cost an
        // allocation and a call a step, for nothing.
        const CopyResult copy =
            copy_exactly(file.fd(), output.fd(), input.size, progress ? CopyProgress(on_step) : CopyProgress());
        if (copy.complete(input.size)) {
            output.keep(input.size);
            input.status = InputStatus::Joined;
            continue;
        }
        if (copy.error == ECANCELED) {
            report.abandoned = true;
            break;
        }
        input.status = status_of(copy);
        input.error = copy.error;
        if (const int error = output.cut_back(); error != 0) {
            // The output can no longer be trusted to hold whole inputs only.
            report.output_error = error;
            return report;
        }
    }
    if (report.abandoned) return report;  // the unnamed output goes with `output`
    report.nothing_joined = count > 0 && std::none_of(report.inputs.begin(), report.inputs.end(),
                                                      [](const InputReport& input) {
                                                          return input.status == InputStatus::Joined;
                                                      });
    if (report.nothing_joined) return report;
    report.output_error = output.publish(report.output_path);
    return report;
}

}  // namespace zarvik
