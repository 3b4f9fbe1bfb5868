#include "join/sorted_file_list.h"

#include <algorithm>

#include "join/ascii_sort_key.h"

namespace zarvik {

SortedFileList::SortedFileList(const std::string& collation_locale)
    : locale_(collation_locale), ascii_keys_allowed_(ascii_keys_follow_collation(collation_locale)) {}

SortedFileList::~SortedFileList() = default;

void SortedFileList::clear() {
    entries_.clear();
    keyed_ = 0;
    keys_by_collation_ = false;
    sorted_ = true;
}

void SortedFileList::add(std::string path) {
    entries_.push_back(Entry{std::move(path), {}});
    sorted_ = false;
}

std::size_t SortedFileList::count() const { return entries_.size(); }

const std::string& SortedFileList::entry(std::size_t index) const {
    settle();
    return entries_.at(index).path;
}

// Keys of one kind for the whole list: ASCII keys and the collation's do not
// compare with each other. One path that needs the collation sends every
// path through it.
void SortedFileList::make_keys() const {
    const bool need_collation =
        keys_by_collation_ || !ascii_keys_allowed_ ||
        std::any_of(entries_.begin() + static_cast<std::ptrdiff_t>(keyed_), entries_.end(),
                    [](const Entry& entry) { return !is_printable_ascii(entry.path); });
    if (need_collation && !keys_by_collation_) {
        if (!collation_) collation_ = std::make_unique<SortKeyMaker>(locale_);
        keys_by_collation_ = true;
        keyed_ = 0;
    }
    for (std::size_t i = keyed_; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        entry.sort_key = keys_by_collation_ ? collation_->key_of(entry.path) : ascii_sort_key(entry.path);
    }
    keyed_ = entries_.size();
}

void SortedFileList::settle() const {
    if (sorted_) return;
    make_keys();
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        const int order = a.sort_key.compare(b.sort_key);
        return order != 0 ? order < 0 : a.path < b.path;
    });
    sorted_ = true;
}

}  // namespace zarvik
