#include "join/sorted_file_list.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "join/ascii_sort_key.h"

namespace zarvik {
namespace {

using Order = std::vector<std::uint32_t>;

// The positions of `count` paths in `paths`, in the order of the text
// `text_at` gives for each as `compare` orders them, ties by the paths'
// bytes. Positions move, not paths: a path and its key are never copied.
//
// The texts of a long list lie all over memory, and a comparison that reads
// two of them waits for memory more than it works. So the positions are
// sorted by eight bytes of each text held beside them (`head`), from after
// the part all texts share (a list's common folder); each run that ties
// there is sorted again by the next eight, and so on, so that a text is read
// once a round rather than once a comparison. Wherever the heads of two texts
// differ, they must order them as `compare` does. A tie in which some text
// ends within its eight is left to `compare` and the paths.
template <typename TextAt, typename Head, typename Compare>
Order sorted_positions(std::size_t count, const PathStore& paths, TextAt text_at, Head head, Compare compare) {
    if (count == 0) return {};
    const std::string_view first = text_at(0);
    std::size_t shared = first.size();
    for (std::size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view text = text_at(i);
        shared = std::min(shared, text.size());
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shared), text.begin()).first -
            first.begin());
    }
    struct Headed {
        std::uint64_t head;
        std::uint32_t position;
        bool ends;  // within these eight bytes
    };
    std::vector<Headed> headed(count);
    for (std::size_t i = 0; i < headed.size(); ++i) headed[i].position = static_cast<std::uint32_t>(i);

    // Runs still to sort: [begin, end) of `headed`, alike in their texts' first `from` bytes.
    struct Run {
        std::size_t begin, end, from;
    };
    std::vector<Run> runs{{0, headed.size(), shared}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        const auto begin = headed.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto end = headed.begin() + static_cast<std::ptrdiff_t>(run.end);
        for (auto it = begin; it != end; ++it) {
            const std::string_view text = text_at(it->position);
            it->ends = text.size() <= run.from + 8;
            it->head = head(text.substr(std::min(run.from, text.size())));
        }
        std::sort(begin, end, [](const Headed& a, const Headed& b) { return a.head < b.head; });
        for (auto tie = begin; tie != end;) {
            auto tie_end = tie + 1;
            bool one_ends = tie->ends;
            for (; tie_end != end && tie_end->head == tie->head; ++tie_end) one_ends = one_ends || tie_end->ends;
            if (tie_end - tie > 1) {
                if (one_ends) {
                    std::sort(tie, tie_end, [&](const Headed& a, const Headed& b) {
                        const int by_text = compare(text_at(a.position), text_at(b.position));
                        return by_text != 0 ? by_text < 0 : paths.at(a.position) < paths.at(b.position);
                    });
                } else {
                    runs.push_back({static_cast<std::size_t>(tie - headed.begin()),
                                    static_cast<std::size_t>(tie_end - headed.begin()), run.from + 8});
                }
            }
            tie = tie_end;
        }
    }
    Order order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = headed[i].position;
    return order;
}

// The first eight bytes of `key`, the first in the highest byte, 0 past its
// end: as bytes compare, shorter first.
std::uint64_t bytes_head(std::string_view key) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return head;
}

// The collation's keys of all paths, end to end in one text, each found by
// where it ends: one allocation for the whole list, freed once it is sorted.
class CollationKeys {
public:
    template <typename Text>
    CollationKeys(const SortKeyMaker& collation, std::size_t count, const Text& text) {
        ends_.reserve(count);
        // Room for keys about twice as long as their paths (Latin letters'
        // keys are), so that a long list's keys are not copied again and
        // again as they grow. Room not written to takes no memory.
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) bytes += text(i).size();
        text_.reserve(2 * bytes + 16 * count);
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
    Order order;
    if (need_collation) {
        if (!collation_) collation_ = std::make_unique<SortKeyMaker>(locale_);
        const CollationKeys keys(*collation_, count, [&](std::size_t i) { return texts.at(i); });
        order = sorted_positions(
            count, paths_, [&](std::size_t i) { return keys.key(i); }, bytes_head,
            [](std::string_view a, std::string_view b) { return a.compare(b); });
    } else {
        order = sorted_positions(
            count, paths_, [&](std::size_t i) { return texts.at(i); }, ascii_sort_key_head, compare_ascii_sort_keys);
    }
    forms.clear();
    paths_.put_in_order(order);
    sorted_ = true;
}

}  // namespace zarvik
