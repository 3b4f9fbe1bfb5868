// A path's sort key: bytes that, compared as bytes, put paths in the order the
// user's locale sorts text, without regard to case. The platform's collation
// makes them, so the list orders paths as the platform's own programs do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvik {

// What the list orders a path by: its absolute path, so that one file comes
// at the same place however it was spelled (C:/clips/a.mpg, ..\clips\a.mpg,
// .\a.mpg). "." and ".." are taken out by their text, never by resolving
// symbolic links; Windows' short 8.3 names become the long ones. A path that
// cannot be made absolute (the empty one) is ordered as it is. Paths spelled
// alike (all in the current folder, or all absolute) keep their order.
// Nothing where the path is its own absolute form already (most are).
std::optional<std::string> sorting_path(std::string_view path);

// The collation locale the environment names, in the form SortKeyMaker takes;
// "" for the platform's default.
std::string collation_locale_from_environment();

// Whether, in `locale` (as SortKeyMaker takes it), paths of printable ASCII
// only sort by ascii_sort_key() exactly as by the collation's own keys, so
// that a list of such paths needs no collator at all.
bool ascii_keys_follow_collation(const std::string& locale);

class SortKeyMaker {
public:
    // An unknown locale falls back to the platform's default collation.
    // Opens the collation, which may load a library: made only when needed.
    explicit SortKeyMaker(const std::string& locale);
    ~SortKeyMaker();
    SortKeyMaker(const SortKeyMaker&) = delete;
    SortKeyMaker& operator=(const SortKeyMaker&) = delete;

    // Never contains a 0 byte. Paths that are not valid text still get a key;
    // the list tells such paths apart by their bytes.
    std::string key_of(std::string_view path) const;

private:
    struct Collation;  // each platform's own
    Collation* collation_;
};

}  // namespace zarvik
