#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "join/sort_keys.h"

namespace zarvik {
namespace {

// A path with no "." or ".." part and no doubled slash: its absolute form
// is the current folder's followed by the path itself.
bool plain(std::string_view path) {
    return path.front() != '.' && path.find("/.") == std::string_view::npos &&
           path.find("//") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> sorting_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    // Most paths (every dropped one) are absolute and plain already.
    if (path.front() == '/' && plain(path)) return std::nullopt;
    if (plain(path)) {
        // A list of many names in the current folder: the kernel's answer is
        // absolute and normal already, so the path goes on it as it is,
        // without the far costlier general way below (three quarters of a
        // 20,000-file join's instructions went there).
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) != nullptr && here[0] == '/') {
            std::string form(here);
            if (form.back() != '/') form += '/';
            form += path;
            return form;
        }
    }
    std::filesystem::path absolute(path);
    if (!absolute.is_absolute()) {
        std::error_code unknown;
        const std::filesystem::path here = std::filesystem::current_path(unknown);
        if (unknown) return std::nullopt;
        absolute = here / absolute;
    }
    std::string form = absolute.lexically_normal().string();
    if (form == path) return std::nullopt;
    return form;
}

}  // namespace zarvik
