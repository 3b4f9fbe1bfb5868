// The output of one join: built in its folder under no final name, and put in
// place under its final name only once it is complete and on the disk, in one
// step, so that nobody ever sees a half-written output, and a killed run or a
// power cut leaves the earlier output or the whole new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "join/join_engine.h"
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
    // `copied` bytes of the current input are written after end(): finished
    // stretches start on their way to the disk, so that the flush before
    // publishing has little left to do.
    void written(std::uint64_t copied);
    // Keeps the `size` bytes of the input just written after end().
    void keep(std::uint64_t size) { end_ += size; }
    // Forgets everything written since the last keep(): the file is cut back to
    // end() so that it stays a concatenation of whole inputs.
    int cut_back();

    // Puts the finished file on the disk, then gives it `final_path` in one
    // step, replacing whatever stood there (a symbolic link is replaced, not
    // followed), and puts the name on the disk too. Returns 0 once all that is
    // done, or the platform's error code.
    int publish(const std::string& final_path);

    // Removes the temporaries that runs which died (killed, power cut) left in
    // the folder, except any file named among `inputs` and any that another
    // run is writing or reading.
    void clear_abandoned_temporaries(const std::vector<InputReport>& inputs);

private:
    void discard();

    NativeFile fd_ = kNoFile;
    int error_ = 0;
    std::uint64_t end_ = 0;
    std::string folder_;
    std::string temporary_path_;  // where the file has a name before it is complete
    std::uint64_t written_back_to_ = 0;  // what follows has not been sent to the disk yet
};

}  // namespace zarvik
