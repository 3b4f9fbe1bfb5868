// The output of one join: built in its folder under no final name, and put in
// place under its final name only once it is complete and on the disk, in one
// step, so that nobody ever sees a half-written output, and a killed run or a
// power cut leaves the earlier output or the whole new one. Whatever finished
// output loses the name goes to the trash (or stays beside it), never away.
#pragma once

#include <cstdint>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <optional>
#include <string>
#include <vector>

#include "join/native_file.h"
#include "join/set_aside.h"
#include "join/sorted_file_list.h"

namespace zarvik {

struct Publication {
    int error = 0;  // the platform's code: the output is not under the final name, nor set aside
    // The finished output that does not stand under the final name: the
    // earlier one, or this one when the name stays another's.
    std::optional<SetAsideOutput> set_aside;
};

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
    // step, and puts the name on the disk too. What stood there is set
    // aside, not replaced: a finished output goes to the trash, or beside
    // the name where no trash takes it (a symbolic link is only a name, and
    // goes). When the output there was begun by a join that started after
    // this one, it keeps the name and this output is set aside instead; a
    // folder there keeps the name, and this output stands beside it under a
    // name that says why. The name is said to be this output's only when it
    // is seen to hold this very file at the end.
    Publication publish(const std::string& final_path);

    // Takes away the temporaries that runs which died (killed, power cut)
    // left in the folder: one that holds a whole finished join is kept
    // beside the outputs as "mpg-HHMM (recovered).mpg", one that holds part
    // of a join goes to the trash. Never one named in `inputs`, nor one another run is
    // writing or reading, or may be about to read.
    void clear_abandoned_temporaries(const SortedFileList& inputs);

private:
    void discard();
#ifndef _WIN32
    int give_temporary_name();
    Publication put_in_place(const std::string& final_path);
    Publication put_in_place_without_exchange(const std::string& final_path, const struct stat& standing);
    Publication set_self_aside(const std::string& final_path, SetAsideReason reason);
    void keep_for_the_user(const std::string& path, const std::string& name, const struct stat& info);
    struct stat identity() const;  // of the file open as fd_: what a name must hold to be this output's
#else
    SetAsideOutput set_self_aside(const std::string& final_path, SetAsideReason reason);
#endif

    NativeFile fd_ = kNoFile;
    int error_ = 0;
    std::uint64_t end_ = 0;
    std::string folder_;
    std::string temporary_path_;  // where the file has a name before it is complete
    std::uint64_t written_back_to_ = 0;  // what follows has not been sent to the disk yet
};

}  // namespace zarvik
