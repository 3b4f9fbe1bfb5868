// One input of a join, open for reading: only a regular file is opened, and
// its length is taken at that moment.
#pragma once

#include <string>

#include "join/join_engine.h"
#include "join/native_file.h"

namespace zarvik {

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

private:
    NativeFile file_ = kNoFile;
    bool open_ = false;
};

}  // namespace zarvik
