// Paths held back to back in large blocks, each found by one pointer: a list
// of half a million paths costs their bytes and a few more an entry, not a
// string object and a heap block a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zarvik {

class PathStore {
public:
    PathStore() = default;
    PathStore(PathStore&& other) noexcept;
    PathStore& operator=(PathStore&& other) noexcept;
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;

    // Copied byte for byte; a path may hold any byte, a NUL too.
    void add(std::string_view path);
    // Every entry of `other`, after this store's; its blocks move over whole.
    void append(PathStore&& other);
    void clear();

    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // 0 <= index < count(). A NUL byte follows the view in memory, so that
    // data() can be given to the system as a name. Valid until the store
    // is cleared or moved from.
    std::string_view at(std::size_t index) const;

    // Puts the entries in `order`: order[k] is the index of the entry that
    // goes to k. `order` is used up.
    void put_in_order(std::vector<std::uint32_t>& order);

private:
    char* room_for(std::size_t bytes);

    // Each entry: its length (one byte below 255, else 255 and four bytes),
    // its bytes, a NUL.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;  // where the next entry goes, in the block being filled
    std::size_t free_ = 0;  // bytes left there
    std::vector<const char*> entries_;
};

}  // namespace zarvik
