// Copies exactly a given number of bytes from one open file to another, in
// bounded memory. On Linux inside the kernel where it can (copy_file_range, or
// sendfile across file systems), and by a bounded read/write loop where not.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "join/native_file.h"

namespace zarvik {

// As a length: copy until the input ends, however long it is. For files that
// state no size though they have content (procfs, configfs, some FUSE file
// systems), as `cat` reads them.
inline constexpr std::uint64_t kToTheEnd = UINT64_MAX;

struct CopyResult {
    std::uint64_t copied = 0;
    int error = 0;          // the platform's code for the failing read or write; 0 otherwise
    bool failed_on_write = false;
    bool input_ended_early = false;  // the input held fewer bytes than asked for
    // The progress callback asked to stop. A state of its own: an error code
    // such as ECANCELED can also come from a file system, and is then the
    // input's failure, not the user's wish.
    bool cancelled = false;

    bool complete(std::uint64_t wanted) const {
        if (error != 0 || cancelled) return false;
        return wanted == kToTheEnd || (!input_ended_early && copied == wanted);
    }
};

// Called after each step with the bytes copied so far; returning false stops
// the copy (then `cancelled` is set).
using CopyProgress = std::function<bool(std::uint64_t copied)>;

// Reads from `in` and writes to `out` at their current offsets. Memory use is
// bounded whatever `length` is (kToTheEnd included).
CopyResult copy_exactly(NativeFile in, NativeFile out, std::uint64_t length, const CopyProgress& progress = {});

// Reads `buffer.size()` bytes from `in` at its current offset into `buffer`:
// `copied` says how many came, fewer only where the input ended first (then
// `input_ended_early`) or a read failed (`error`).
CopyResult read_exactly(NativeFile in, std::span<char> buffer);

// Writes all of `bytes` to `out` at its current offset: `copied` says how
// many were written before a write failed (`error`, `failed_on_write`).
CopyResult write_all(NativeFile out, std::span<const char> bytes);

}  // namespace zarvik
