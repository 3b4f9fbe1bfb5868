// One input of a join, open for reading: only a regular file is opened (what
// a path names is looked at first, without opening it), and its length is
// taken at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "join/clip_format.h"
#include "join/join_engine.h"
#include "join/native_file.h"

namespace zarvik {

// Inputs of at most this many bytes are read whole, each with one read, and
// told apart by those bytes; larger ones are copied in steps.
inline constexpr std::uint64_t kReadWholeLimit = 64 * 1024;

class InputFile {
public:
    // Opens `path` and sets the report's size; when the path cannot be opened
    // or names no regular file, sets the report's status and error instead.
    InputFile(const std::string& path, InputReport& report);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool is_open() const { return open_; }
    NativeFile file() const { return file_; }

    // Its format, told by its first bytes; read where they lie, so that a
    // copy still starts at its beginning.
    ClipFormat format_from_head() const;

    // Whether its size or its times differ from when it was opened: tells a
    // file that shrank from one that never held what it stated.
    bool changed_since_opened() const;

private:
    NativeFile file_ = kNoFile;
    bool open_ = false;
    // As it was when opened.
    std::uint64_t opened_size_ = 0;
    std::int64_t opened_modified_ = 0;  // nanoseconds
    std::int64_t opened_changed_ = 0;   // nanoseconds (status change)
};

}  // namespace zarvik
