// The list of paths the next join reads, kept in the order they are joined in:
// ascending, without regard to case, by the user's collation of the whole text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "join/sort_keys.h"

namespace zarvik {

class SortedFileList {
public:
    explicit SortedFileList(const std::string& collation_locale = collation_locale_from_environment());
    ~SortedFileList();
    SortedFileList(const SortedFileList&) = delete;
    SortedFileList& operator=(const SortedFileList&) = delete;

    void clear();
    // Paths are kept byte for byte: never trimmed, resolved or checked.
    void add(std::string path);
    std::size_t count() const;
    // 0 <= index < count().
    const std::string& entry(std::size_t index) const;

private:
    struct Entry {
        std::string sort_key;  // compared as bytes
        std::string path;
    };
    void settle() const;

    SortKeyMaker keys_;
    // Additions land in pending_ and are merged in before anything is read, so
    // adding n paths costs O(n log n) rather than one shift of the list each.
    // The order is total (ties go by bytes), so this is the same list an
    // insert-in-place would give.
    mutable std::vector<Entry> sorted_;
    mutable std::vector<Entry> pending_;
};

}  // namespace zarvik
