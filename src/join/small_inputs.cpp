/*
 * Holds small inputs end to end in one buffer and writes them to the output in one call. After a
 * failed write, the input it stopped inside is cut back out, and the write resumes from the next
 * input.
 */
#include "join/small_inputs.h"

#include "join/copy.h"
#include "join/input_file.h"

namespace zarvik {
namespace {

// Full means at least kWriteSize, so one more input always fits.
constexpr std::size_t kCapacity = SmallInputs::kWriteSize + kReadWholeLimit;

}  // namespace

std::span<char> SmallInputs::room(std::size_t size) {
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kCapacity);
    return {bytes_.get() + used_, size};
}

void SmallInputs::add(std::size_t index, std::size_t size) {
    inputs_.push_back(Gathered{index, used_, size});
    used_ += size;
}

int SmallInputs::write_to(OutputFile& output, std::vector<InputReport>& reports) {
    std::size_t next = 0;  // the first input not yet written
    while (next < inputs_.size()) {
        const std::size_t from = inputs_[next].offset;
        const CopyResult write = write_all(output.file(), std::span<const char>(bytes_.get() + from, used_ - from));
        const std::size_t written_to = from + static_cast<std::size_t>(write.copied);
        // Only inputs ending within the bytes written are kept. For example, with inputs of 100,
        // 200 and 50 bytes at offsets 0, 100 and 300, a write that copies 150 bytes and fails
        // keeps input 0 only.
        for (; next < inputs_.size() && inputs_[next].offset + inputs_[next].size <= written_to; ++next)
            output.keep(inputs_[next].size);
        output.written(0);
        if (write.error == 0) break;
        // `next` is the input the write stopped inside. In that example it is input 1; after the
        // cut back, the loop writes again from offset 300.
        InputReport& failed = reports[inputs_[next].index];
        failed.status = InputStatus::CannotWrite;
        failed.error = write.error;
        if (const int error = output.cut_back(); error != 0) return error;
        ++next;
    }
    inputs_.clear();
    used_ = 0;
    return 0;
}

}  // namespace zarvik
