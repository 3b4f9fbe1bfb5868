#include "join/copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace zarvik {
namespace {

// Big enough that the kernel does the work in few calls, small enough that a
// progress bar moves and a cancel is seen within a moment.
constexpr std::uint64_t kKernelStep = std::uint64_t{64} << 20;
// 128 KiB, page aligned: the size at which a read/write loop keeps up with the
// kernel's own copy while staying inside the caches.
constexpr std::size_t kBufferSize = 128 * 1024;
// A signal interrupts a call that has moved no byte yet, and the call is then
// tried again. A file system that answers EINTR to every call would keep the
// copy spinning for ever (tens of thousands of calls a second): after this
// many interruptions in a row without a byte moved, the copy gives up.
constexpr int kInterruptionsWithoutProgress = 100;

struct UnmapBuffer {
    void operator()(void* p) const { munmap(p, kBufferSize); }
};

enum class Way { CopyFileRange, Sendfile, Buffer };

class Copier {
public:
    Copier(int in, int out, std::uint64_t length, const CopyProgress& progress)
        : in_(in), out_(out), length_(length), progress_(progress) {}

    CopyResult run() {
        // A file that states no size is read by read() to its end: the
        // kernel's copies go by the size it states.
        if (length_ == kToTheEnd) way_ = Way::Buffer;
        while (result_.copied < length_ && result_.error == 0 && !result_.input_ended_early && !result_.cancelled) {
            switch (way_) {
                case Way::CopyFileRange: kernel_step(); break;
                case Way::Sendfile: sendfile_step(); break;
                case Way::Buffer: buffer_step(); break;
            }
            if (progress_ && result_.error == 0 && !progress_(result_.copied)) result_.cancelled = true;
        }
        return result_;
    }

private:
    // Counts an EINTR; false once there have been too many in a row.
    bool may_retry_interrupted() { return ++interruptions_ < kInterruptionsWithoutProgress; }
    void moved(std::uint64_t bytes) {
        result_.copied += bytes;
        interruptions_ = 0;
    }

    void kernel_step() {
        const auto want = static_cast<std::size_t>(std::min(length_ - result_.copied, kKernelStep));
        const ssize_t n = copy_file_range(in_, nullptr, out_, nullptr, want, 0);
        if (n > 0) {
            moved(static_cast<std::uint64_t>(n));
        } else if (n < 0 && errno == EINTR && may_retry_interrupted()) {
            return;
        } else if (n < 0 && errno == EXDEV) {
            // The two files are on different file systems (a clip on a USB
            // stick or in tmpfs): sendfile still copies inside the kernel,
            // where the read/write loop measured slower (docs/performance.md,
            // "Copy across file systems").
            switch_to(Way::Sendfile);
        } else {
            // Declined (EINVAL, ENOSYS, EOPNOTSUPP... for file systems or
            // kernels that cannot), a real error, 0 bytes, which some file
            // systems answer instead of an error, or endless interruptions.
            // Whatever it was, the read/write path takes over: it copies what
            // the kernel would not, and a real failure happens again there,
            // where it can tell the reading side from the writing side, which
            // copy_file_range cannot.
            switch_to(Way::Buffer);
        }
    }

    void switch_to(Way way) {
        way_ = way;
        interruptions_ = 0;
    }

    void sendfile_step() {
        const auto want = static_cast<std::size_t>(std::min(length_ - result_.copied, kKernelStep));
        const ssize_t n = sendfile(out_, in_, nullptr, want);
        if (n > 0) {
            moved(static_cast<std::uint64_t>(n));
        } else if (n < 0 && errno == EINTR && may_retry_interrupted()) {
            return;
        } else {
            // As for copy_file_range: the read/write path takes over, and
            // tells a failed read from a failed write.
            switch_to(Way::Buffer);
        }
    }

    void buffer_step() {
        if (!buffer_) {
            void* p = mmap(nullptr, kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) {
                result_.error = errno;
                return;
            }
            buffer_.reset(p);
        }
        auto* bytes = static_cast<char*>(buffer_.get());
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length_ - result_.copied, kBufferSize));
        ssize_t got;
        do got = read(in_, bytes, want);
        while (got < 0 && errno == EINTR && may_retry_interrupted());
        if (got < 0) {
            result_.error = errno;
            return;
        }
        if (got == 0) {
            result_.input_ended_early = true;
            return;
        }
        const CopyResult written = write_all(out_, std::span<const char>(bytes, static_cast<std::size_t>(got)));
        moved(written.copied);
        if (written.error != 0) {
            result_.error = written.error;
            result_.failed_on_write = true;
        }
    }

    int in_;
    int out_;
    std::uint64_t length_;
    const CopyProgress& progress_;
    CopyResult result_;
    Way way_ = Way::CopyFileRange;
    int interruptions_ = 0;  // in a row, since a byte last moved
    std::unique_ptr<void, UnmapBuffer> buffer_;
};

}  // namespace

CopyResult copy_exactly(NativeFile in, NativeFile out, std::uint64_t length, const CopyProgress& progress) {
    return Copier(in, out, length, progress).run();
}

CopyResult read_exactly(NativeFile in, std::span<char> buffer) {
    CopyResult result;
    for (int interruptions = 0; result.copied < buffer.size();) {
        const ssize_t got = read(in, buffer.data() + result.copied, buffer.size() - result.copied);
        if (got > 0) {
            result.copied += static_cast<std::uint64_t>(got);
            interruptions = 0;
        } else if (got == 0) {
            result.input_ended_early = true;
            break;
        } else if (errno != EINTR || ++interruptions >= kInterruptionsWithoutProgress) {
            result.error = errno;
            break;
        }
    }
    return result;
}

CopyResult write_all(NativeFile out, std::span<const char> bytes) {
    CopyResult result;
    for (int interruptions = 0; result.copied < bytes.size();) {
        const ssize_t put = write(out, bytes.data() + result.copied, bytes.size() - result.copied);
        if (put > 0) {
            result.copied += static_cast<std::uint64_t>(put);
            interruptions = 0;
        } else if (put < 0 && errno == EINTR && ++interruptions < kInterruptionsWithoutProgress) {
            continue;
        } else {
            // A write that moves nothing without an error would loop for ever.
            result.error = put < 0 ? errno : EIO;
            result.failed_on_write = true;
            break;
        }
    }
    return result;
}

}  // namespace zarvik
