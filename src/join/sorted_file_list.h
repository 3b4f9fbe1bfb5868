// The list of paths the next join reads, kept in the order they are joined in:
// ascending, without regard to case, by the user's collation of the whole text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "join/path_store.h"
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
    void add(std::string_view path);
    void add_all(const std::vector<std::string>& paths);
    // A store's blocks are taken over, not copied: a long list read from a
    // file is not held twice while it moves in.
    void take_over(PathStore paths);
    std::size_t count() const;
    // 0 <= index < count(): a copy of the path.
    std::string entry(std::size_t index) const;
    // The same path as the list holds it, valid until the list is cleared
    // or added to. A NUL byte follows it in memory (data() is a C string
    // where the path holds no NUL).
    std::string_view entry_view(std::size_t index) const;

private:
    void settle() const;

    std::string locale_;
    bool ascii_keys_allowed_;
    // Opened the first time a path needs the collation, and kept for the
    // list's life.
    mutable std::unique_ptr<SortKeyMaker> collation_;
    // Additions are appended and the whole list sorted before anything is
    // read: callers fill the list, then read it. The order is total (ties go
    // by bytes), so this is the list an insert at the sorted place would give.
    // Each path is held here only, its bytes back to back with the
    // others'; sort keys live only while it is sorted.
    mutable PathStore paths_;
    mutable bool sorted_ = true;
};

}  // namespace zarvik
