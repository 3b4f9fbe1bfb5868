/*
 * Gives one test a folder of its own under the system's temporary folder and removes it, with
 * everything in it, when the object is destroyed. The constructor sets folder_ and path_ once, and
 * at, operator/ and entries all build on them. The two helpers move between paths and UTF-8
 * strings, so that names keep their bytes on both platforms.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <system_error>

namespace zarvik::testing {
namespace fs = std::filesystem;

namespace {

// The u8string bytes are copied into a plain string, so the text stays UTF-8 whatever the
// platform's narrow encoding is.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path from_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace

TempFolder::TempFolder() {
    std::random_device random;
    // Up to 100 random names are tried, and the loop stops at the first folder actually created.
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("zarvik-test-" + std::to_string(random()));
        // create_directory makes nothing where the name is taken: another
        // test's folder is never shared.
        if (fs::create_directory(candidate)) folder_ = candidate;
    }
    // Reached only when all 100 tries failed, because each name was taken or could not be made.
    if (folder_.empty()) throw std::runtime_error("no fresh folder under " + utf8(fs::temp_directory_path()));
#ifndef _WIN32
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
#endif
    // For example "/tmp/zarvik-test-12345/" on POSIX: the trailing separator lets names be
    // appended with plain concatenation.
    path_ = utf8(folder_) + static_cast<char>(fs::path::preferred_separator);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
#ifdef _WIN32
    const fs::path whole = L"\\\\?\\" + folder_.wstring();  // long paths too
#else
    const fs::path& whole = folder_;
#endif
    // Tests make unreadable folders; give them back their rights first.
    for (auto it = fs::recursive_directory_iterator(whole, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // Every call here takes an error_code and ignores it, so the destructor never throws, even on
    // a folder that is partly unreadable.
    fs::remove_all(whole, ignored);
}

fs::path TempFolder::at(const std::string& name) const { return folder_ / from_utf8(name); }

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// 12 is 4 for "mpg-", 4 for HHMM and 4 for ".mpg". Only the length and the two ends are checked,
// not whether the middle is digits.
bool is_output_name(const std::string& name) {
    return name.size() == 12 && name.starts_with("mpg-") && name.ends_with(".mpg");
}

}  // namespace zarvik::testing
