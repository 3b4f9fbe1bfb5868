// One input of a join, open for reading: only a regular file is opened (what
// a path names is looked at first, without opening it), and its length is
// taken at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "join/clip_format.h"
#include "join/native_file.h"

namespace zarvik {

// Inputs of at most this many bytes are read whole, each with one read, and
// told apart by those bytes; larger ones are copied in steps.
inline constexpr std::uint64_t kReadWholeLimit = 64 * 1024;

// The size a path's file states now, looked up by its name and only for a
// guess at how long a join will take: 0 for anything that is not a regular
// file or cannot be looked at.
std::uint64_t stated_size(const std::string& path);

enum class OpenFailure {
    None,
    CannotOpen,      // the platform's error code says why
    NotRegularFile,  // a folder, FIFO, device or socket: never opened (a folder's code says so)
};

class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool is_open() const { return failure_ == OpenFailure::None; }
    OpenFailure failure() const { return failure_; }
    int error() const { return error_; }  // the platform's code, where the failure has one
    NativeFile file() const { return file_; }
    std::uint64_t size() const { return opened_size_; }  // as stated when opened

    // Its format, told by its first bytes; read where they lie, so that a
    // copy still starts at its beginning.
    ClipFormat format_from_head() const;

    // A file of the kernel's own (procfs, sysfs and the like) states a size
    // that means nothing: it is read to its end, as `cat` reads it. Every
    // other file is joined as long as it was when opened, 0 bytes too.
    bool reads_to_its_end() const { return reads_to_its_end_; }

    // Whether it was written to, saved over, shortened or renamed since it
    // was opened: shorter, or as long with other times. A file that grew is
    // taken for one still being recorded, whose first bytes stay as they
    // were (a longer file saved over it cannot be told from that).
    bool changed_since_opened() const;

private:
    NativeFile file_ = kNoFile;
    OpenFailure failure_ = OpenFailure::CannotOpen;
    int error_ = 0;
    bool reads_to_its_end_ = false;
    // As it was when opened.
    std::uint64_t opened_size_ = 0;
    std::int64_t opened_modified_ = 0;  // in the platform's units
    std::int64_t opened_changed_ = 0;   // status change, in the platform's units
};

}  // namespace zarvik
