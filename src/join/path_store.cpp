#include "join/path_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zarvik {
namespace {

// Small enough that a short list takes little, large enough that a long one
// takes few blocks; a path longer than this gets a block of its own.
constexpr std::size_t kBlock = 64 * 1024;
constexpr unsigned char kLongLength = 255;

}  // namespace

PathStore::PathStore(PathStore&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      free_(std::exchange(other.free_, 0)),
      entries_(std::move(other.entries_)) {
    other.clear();
}

PathStore& PathStore::operator=(PathStore&& other) noexcept {
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        next_ = std::exchange(other.next_, nullptr);
        free_ = std::exchange(other.free_, 0);
        entries_ = std::move(other.entries_);
        other.clear();
    }
    return *this;
}

char* PathStore::room_for(std::size_t bytes) {
    if (bytes > free_) {
        if (bytes > kBlock) {
            // A block of its own; the block being filled keeps its room.
            blocks_.push_back(std::unique_ptr<char[]>(new char[bytes]));
            return blocks_.back().get();
        }
        blocks_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
        next_ = blocks_.back().get();
        free_ = kBlock;
    }
    char* const at = next_;
    next_ += bytes;
    free_ -= bytes;
    return at;
}

void PathStore::add(std::string_view path) {
    if (path.size() > std::numeric_limits<std::uint32_t>::max() ||
        entries_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too long a list of paths");
    const std::size_t prefix = path.size() < kLongLength ? 1 : 5;
    char* const at = room_for(prefix + path.size() + 1);
    if (prefix == 1) {
        at[0] = static_cast<char>(path.size());
    } else {
        at[0] = static_cast<char>(kLongLength);
        const auto length = static_cast<std::uint32_t>(path.size());
        std::memcpy(at + 1, &length, sizeof length);
    }
    if (!path.empty()) std::memcpy(at + prefix, path.data(), path.size());
    at[prefix + path.size()] = '\0';
    entries_.push_back(at);
}

std::string_view PathStore::at(std::size_t index) const {
    const char* const entry = entries_.at(index);
    const auto first = static_cast<unsigned char>(entry[0]);
    if (first != kLongLength) return std::string_view(entry + 1, first);
    std::uint32_t length = 0;
    std::memcpy(&length, entry + 1, sizeof length);
    return std::string_view(entry + 5, length);
}

void PathStore::append(PathStore&& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = std::move(other);
        return;
    }
    if (entries_.size() + other.entries_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too long a list of paths");
    entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
    // The blocks move, not the bytes: the entries still point into them.
    // The room left in this store's last block is given up.
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    next_ = other.next_;
    free_ = other.free_;
    other.clear();
}

void PathStore::clear() {
    // Given back, not only emptied.
    std::vector<const char*>().swap(entries_);
    std::vector<std::unique_ptr<char[]>>().swap(blocks_);
    next_ = nullptr;
    free_ = 0;
}

void PathStore::put_in_order(std::vector<std::uint32_t>& order) {
    // A cycle at a time, where the entries stand.
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        const char* const held = entries_[start];
        std::uint32_t at = start;
        while (order[at] != start) {
            const std::uint32_t from = order[at];
            entries_[at] = entries_[from];
            order[at] = at;
            at = from;
        }
        entries_[at] = held;
        order[at] = at;
    }
}

}  // namespace zarvik
