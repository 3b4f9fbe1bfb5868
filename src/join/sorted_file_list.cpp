#include "join/sorted_file_list.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>

#include "join/ascii_sort_key.h"

namespace zarvik {
namespace {

using Order = std::vector<std::size_t>;

// Sorts `order`, positions in `paths`, by `compare_keys`, ties by bytes.
// Indices move, not paths: a path and its key are never copied.
template <typename CompareKeys>
void sort_positions(Order& order, const std::vector<std::string>& paths, CompareKeys compare_keys) {
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int by_key = compare_keys(a, b);
        return by_key != 0 ? by_key < 0 : paths[a] < paths[b];
    });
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

// Puts `paths` in `order` (order[k] is the position of the path that goes
// at k) where they stand, a cycle at a time: no second vector of paths.
// `order` is used up.
void put_in_order(std::vector<std::string>& paths, Order& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        std::string held = std::move(paths[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            paths[at] = std::move(paths[from]);
            order[at] = at;
            at = from;
        }
        paths[at] = std::move(held);
        order[at] = at;
    }
}

}  // namespace

SortedFileList::SortedFileList(const std::string& collation_locale)
    : locale_(collation_locale), ascii_keys_allowed_(ascii_keys_follow_collation(collation_locale)) {}

SortedFileList::~SortedFileList() = default;

void SortedFileList::clear() {
    paths_.clear();
    sorted_ = true;
}

void SortedFileList::add_all(std::vector<std::string> paths) {
    if (paths_.empty()) {
        paths_ = std::move(paths);
    } else {
        paths_.reserve(paths_.size() + paths.size());
        for (std::string& path : paths) paths_.push_back(std::move(path));
    }
    sorted_ = paths_.empty();
}

void SortedFileList::add(std::string path) {
    paths_.push_back(std::move(path));
    sorted_ = false;
}

std::size_t SortedFileList::count() const { return paths_.size(); }

const std::string& SortedFileList::entry(std::size_t index) const {
    settle();
    return paths_.at(index);
}

// Keys of one kind for the whole list: ASCII keys and the collation's do not
// compare with each other. One path that needs the collation sends every
// path through it. Each path is ordered by its absolute form
// (sorting_path()), made only where it differs from the path as given.
void SortedFileList::settle() const {
    if (sorted_) return;
    Order order(paths_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only a path whose absolute form differs holds one here, and a list of
    // absolute paths makes none of them.
    std::vector<std::string> forms;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (std::optional<std::string> form = sorting_path(paths_[i])) {
            if (forms.empty()) forms.resize(paths_.size());
            forms[i] = std::move(*form);
        }
    }
    const auto text = [&](std::size_t i) {
        return forms.empty() || forms[i].empty() ? std::string_view(paths_[i]) : std::string_view(forms[i]);
    };
    bool need_collation = !ascii_keys_allowed_;
    for (std::size_t i = 0; i < paths_.size() && !need_collation; ++i) need_collation = !is_printable_ascii(text(i));
    if (need_collation) {
        if (!collation_) collation_ = std::make_unique<SortKeyMaker>(locale_);
        const CollationKeys keys(*collation_, paths_.size(), text);
        sort_positions(order, paths_, [&](std::size_t a, std::size_t b) { return keys.key(a).compare(keys.key(b)); });
    } else {
        sort_positions(order, paths_,
                       [&](std::size_t a, std::size_t b) { return compare_ascii_sort_keys(text(a), text(b)); });
    }
    forms = {};
    put_in_order(paths_, order);
    sorted_ = true;
}

}  // namespace zarvik
