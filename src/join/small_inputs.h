// Small inputs of a join, gathered in memory and written to the output
// together: each is read whole with one read, and dozens share one write,
// where copying each on its own would cost a copy call of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "join/join_engine.h"
#include "join/output_file.h"

namespace zarvik {

class SmallInputs {
public:
    // Gathered inputs are written once they reach this much.
    static constexpr std::size_t kWriteSize = std::size_t{1} << 20;

    // Room for the next input, of `size` bytes at most kReadWholeLimit, after
    // what is gathered. Valid until the next call.
    std::span<char> room(std::size_t size);
    // The input of report `index` is the `size` bytes just read into room().
    void add(std::size_t index, std::size_t size);
    bool full() const { return used_ >= kWriteSize; }

    // Writes what is gathered to `output`, in order, and keeps each input
    // written whole. Where a write fails inside an input, that input is taken
    // back out and its report says why; the ones after it are then written
    // again, each getting its chance as if copied alone. Returns the output's
    // error code when it cannot be cut back (its content is then unknown).
    int write_to(OutputFile& output, std::vector<InputReport>& reports);

private:
    struct Gathered {
        std::size_t index;  // of its report
        std::size_t offset;  // in bytes_
        std::size_t size;
    };
    std::unique_ptr<char[]> bytes_;  // not zeroed: each byte is read into before it is written
    std::size_t used_ = 0;
    std::vector<Gathered> inputs_;
};

}  // namespace zarvik
