#include <filesystem>
#include <system_error>

#include "join/sort_keys.h"

namespace zarvik {

namespace {

// The working folder, read once: relative paths come from the command line
// and the list file, all read at the start, and a long list would otherwise
// ask the kernel for the same folder once a path. Nothing if it has no name
// any more (removed under the run).
const std::optional<std::string>& working_folder() {
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        std::error_code unknown;
        std::string here = std::filesystem::current_path(unknown).string();
        if (unknown || here.empty()) return std::nullopt;
        return here;
    }();
    return folder;
}

// No "." or ".." part and no doubled slash: nothing for lexically_normal()
// to take out. (A name that only begins with a dot, ".hidden", is sent the
// long way too; it comes out as it went in.)
bool plain(std::string_view path) {
    return path.front() != '.' && path.find("/.") == std::string_view::npos &&
           path.find("//") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> sorting_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const bool absolute = path.front() == '/';
    // Most paths (every dropped one) are absolute and plain already.
    if (absolute && plain(path)) return std::nullopt;
    const std::optional<std::string>& here = working_folder();
    if (!absolute && !here) return std::nullopt;
    // A plain relative path under the working folder (itself absolute and
    // plain, as the kernel names it) is the two joined: most of a long list
    // given from the shell, made without building a filesystem::path.
    if (!absolute && plain(path)) {
        std::string form = *here;
        if (form.back() != '/') form += '/';
        return form.append(path);
    }
    std::filesystem::path whole(path);
    if (!absolute) whole = std::filesystem::path(*here) / whole;
    std::string form = whole.lexically_normal().string();
    if (form == path) return std::nullopt;
    return form;
}

}  // namespace zarvik
