// Copies exactly a given number of bytes from one open file to another, in
// bounded memory. On Linux inside the kernel where it can (copy_file_range, or
// sendfile across file systems), and by a bounded read/write loop where not.
#pragma once

#include <cstdint>
#include <functional>

#include "join/native_file.h"

namespace zarvik {

struct CopyResult {
    std::uint64_t copied = 0;
    int error = 0;          // the platform's code for the failing read or write; 0 otherwise
    bool failed_on_write = false;
    bool input_ended_early = false;  // the input held fewer bytes than asked for

    bool complete(std::uint64_t wanted) const { return error == 0 && !input_ended_early && copied == wanted; }
};

// Called after each step with the bytes copied so far; returning false stops
// the copy (reported as ECANCELED).
using CopyProgress = std::function<bool(std::uint64_t copied)>;

// Reads from `in` and writes to `out` at their current offsets. Memory use is
// bounded whatever `length` is.
CopyResult copy_exactly(NativeFile in, NativeFile out, std::uint64_t length, const CopyProgress& progress = {});

}  // namespace zarvik
