// The output of one join: built in its folder under no final name, and put in
// place under its final name only once it is complete, so that nobody ever
// sees a half-written output and a killed run leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>

#include "join/native_file.h"

namespace zarvik {

class OutputFile {
public:
    // Creates the unnamed file in `folder`. Check error() before writing.
    explicit OutputFile(const std::string& folder);
    ~OutputFile();  // discards the file unless publish() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    NativeFile file() const { return fd_; }
    int error() const { return error_; }  // the platform's code for the failed creation, or 0

    // Bytes of whole inputs kept so far; the next input is written from here.
    std::uint64_t end() const { return end_; }
    // Keeps the `size` bytes of the input just written after end().
    void keep(std::uint64_t size) { end_ += size; }
    // Forgets everything written since the last keep(): the file is cut back to
    // end() so that it stays a concatenation of whole inputs.
    int cut_back();

    // Gives the finished file `final_path`, replacing whatever stood there
    // (a symbolic link is replaced, not followed). Returns 0 or the platform's
    // error code.
    int publish(const std::string& final_path);

private:
    void discard();

    NativeFile fd_ = kNoFile;
    int error_ = 0;
    std::uint64_t end_ = 0;
    std::string folder_;
    std::string temporary_path_;  // where the file has a name before it is complete
};

}  // namespace zarvik
