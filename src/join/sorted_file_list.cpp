#include "join/sorted_file_list.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "join/ascii_sort_key.h"

namespace zarvik {
namespace {

using Order = std::vector<std::uint32_t>;

// Sorts `order`, positions in `paths`, by `compare_keys`, ties by bytes.
// Positions move, not paths: a path and its key are never copied.
template <typename CompareKeys>
void sort_positions(Order& order, const PathStore& paths, CompareKeys compare_keys) {
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int by_key = compare_keys(a, b);
        return by_key != 0 ? by_key < 0 : paths.at(a) < paths.at(b);
    });
}

// Sorts `order` in the ASCII keys' order of `texts`, ties by the bytes of
// `paths`. Most comparisons of a long list are settled by eight ranks held
// beside each position, taken after the part all texts share (a list's
// common folder), so that the texts themselves are read only where those
// are equal.
void sort_by_ascii_keys(Order& order, const PathStore& paths, const PathStore& texts) {
    if (order.empty()) return;
    const std::string_view first = texts.at(0);
    std::size_t shared = first.size();
    for (std::size_t i = 1; i < order.size() && shared > 0; ++i) {
        const std::string_view text = texts.at(i);
        shared = std::min(shared, text.size());
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shared), text.begin()).first -
            first.begin());
    }
    struct Ranked {
        std::uint64_t head;
        std::uint32_t position;
    };
    std::vector<Ranked> ranked(order.size());
    for (std::size_t i = 0; i < ranked.size(); ++i)
        ranked[i] = {ascii_sort_key_head(texts.at(i).substr(shared)), static_cast<std::uint32_t>(i)};
    std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.head != b.head) return a.head < b.head;
        const int by_key = compare_ascii_sort_keys(texts.at(a.position), texts.at(b.position));
        return by_key != 0 ? by_key < 0 : paths.at(a.position) < paths.at(b.position);
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) order[i] = ranked[i].position;
}

// The collation's keys of all paths, end to end in one text, each found by
// where it ends: one allocation for the whole list, freed once it is sorted.
class CollationKeys {
public:
    template <typename Text>
    CollationKeys(const SortKeyMaker& collation, std::size_t count, const Text& text) {
        ends_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            text_ += collation.key_of(text(i));
            ends_.push_back(text_.size());
        }
    }
    std::string_view key(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

}  // namespace

SortedFileList::SortedFileList(const std::string& collation_locale)
    : locale_(collation_locale), ascii_keys_allowed_(ascii_keys_follow_collation(collation_locale)) {}

SortedFileList::~SortedFileList() = default;

void SortedFileList::clear() {
    paths_.clear();
    sorted_ = true;
}

void SortedFileList::add_all(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) paths_.add(path);
    if (!paths.empty()) sorted_ = false;
}

void SortedFileList::take_over(PathStore paths) {
    if (!paths.empty()) sorted_ = false;
    paths_.append(std::move(paths));
}

void SortedFileList::add(std::string_view path) {
    paths_.add(path);
    sorted_ = false;
}

std::size_t SortedFileList::count() const { return paths_.count(); }

std::string SortedFileList::entry(std::size_t index) const { return std::string(entry_view(index)); }

std::string_view SortedFileList::entry_view(std::size_t index) const {
    settle();
    return paths_.at(index);
}

// Keys of one kind for the whole list: ASCII keys and the collation's do not
// compare with each other. One path that needs the collation sends every
// path through it. Each path is ordered by its absolute form
// (sorting_path()), made only where it differs from the path as given.
void SortedFileList::settle() const {
    if (sorted_) return;
    const std::size_t count = paths_.count();
    Order order(count);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    // The texts the list is ordered by, where some path's absolute form
    // differs from it: a list of absolute paths makes none of them.
    PathStore forms;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<std::string> form = sorting_path(paths_.at(i));
        if (form && forms.empty())
            for (std::size_t before = 0; before < i; ++before) forms.add(paths_.at(before));
        if (form) {
            forms.add(*form);
        } else if (!forms.empty()) {
            forms.add(paths_.at(i));
        }
    }
    const PathStore& texts = forms.empty() ? paths_ : forms;
    bool need_collation = !ascii_keys_allowed_;
    for (std::size_t i = 0; i < count && !need_collation; ++i) need_collation = !is_printable_ascii(texts.at(i));
    if (need_collation) {
        if (!collation_) collation_ = std::make_unique<SortKeyMaker>(locale_);
        const CollationKeys keys(*collation_, count, [&](std::size_t i) { return texts.at(i); });
        sort_positions(order, paths_, [&](std::size_t a, std::size_t b) { return keys.key(a).compare(keys.key(b)); });
    } else {
        sort_by_ascii_keys(order, paths_, texts);
    }
    forms.clear();
    paths_.put_in_order(order);
    sorted_ = true;
}

}  // namespace zarvik
