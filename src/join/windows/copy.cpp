#include "join/copy.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace zarvik {
namespace {

// The same bounded step as on Linux: big enough for few calls, small enough
// that the progress bar moves and a cancel is seen within a moment.
constexpr std::size_t kBufferSize = 128 * 1024;

}  // namespace

CopyResult copy_exactly(NativeFile in, NativeFile out, std::uint64_t length, const CopyProgress& progress) {
    CopyResult result;
    const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    while (result.copied < length) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(length - result.copied, kBufferSize));
        DWORD got = 0;
        if (!ReadFile(in, buffer.get(), want, &got, nullptr)) {
            result.error = static_cast<int>(GetLastError());
            break;
        }
        if (got == 0) {
            result.input_ended_early = true;
            break;
        }
        DWORD put = 0;
        if (!WriteFile(out, buffer.get(), got, &put, nullptr)) {
            result.error = static_cast<int>(GetLastError());
            result.failed_on_write = true;
            break;
        }
        if (put != got) {  // a synchronous write to a disk file writes all or fails
            result.error = ERROR_WRITE_FAULT;
            result.failed_on_write = true;
            break;
        }
        result.copied += got;
        if (progress && !progress(result.copied)) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

CopyResult read_exactly(NativeFile in, std::span<char> buffer) {
    CopyResult result;
    while (result.copied < buffer.size()) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size() - result.copied, kBufferSize));
        DWORD got = 0;
        if (!ReadFile(in, buffer.data() + result.copied, want, &got, nullptr)) {
            result.error = static_cast<int>(GetLastError());
            break;
        }
        if (got == 0) {
            result.input_ended_early = true;
            break;
        }
        result.copied += got;
    }
    return result;
}

CopyResult write_all(NativeFile out, std::span<const char> bytes) {
    CopyResult result;
    while (result.copied < bytes.size()) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(bytes.size() - result.copied, kBufferSize));
        DWORD put = 0;
        const bool wrote = WriteFile(out, bytes.data() + result.copied, want, &put, nullptr);
        if (!wrote || put == 0) {
            // A synchronous write to a disk file writes all or fails.
            result.error = wrote ? ERROR_WRITE_FAULT : static_cast<int>(GetLastError());
            result.failed_on_write = true;
            break;
        }
        result.copied += put;
    }
    return result;
}

}  // namespace zarvik
