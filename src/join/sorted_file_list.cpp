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
// path through it. Keys are made from each path's absolute form.
void SortedFileList::make_keys() const {
    std::vector<std::string> forms;
    forms.reserve(entries_.size());
    const std::size_t first = keys_by_collation_ ? keyed_ : 0;
    for (std::size_t i = first; i < entries_.size(); ++i) forms.push_back(sorting_path(entries_[i].path));
    const bool need_collation =
        keys_by_collation_ || !ascii_keys_allowed_ ||
        std::any_of(forms.begin() + static_cast<std::ptrdiff_t>(keyed_ - first), forms.end(),
                    [](const std::string& form) { return !is_printable_ascii(form); });
    if (need_collation && !keys_by_collation_) {
        if (!collation_) collation_ = std::make_unique<SortKeyMaker>(locale_);
        keys_by_collation_ = true;
        keyed_ = 0;
    }
    for (std::size_t i = keyed_; i < entries_.size(); ++i) {
        const std::string& form = forms[i - first];
        entries_[i].sort_key = keys_by_collation_ ? collation_->key_of(form) : ascii_sort_key(form);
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
