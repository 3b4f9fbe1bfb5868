#include <filesystem>
#include <system_error>

#include "join/sort_keys.h"

namespace zarvik {

std::optional<std::string> sorting_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    // Most paths (every dropped one) are absolute and plain already.
    const bool plain = path.find("/.") == std::string_view::npos && path.find("//") == std::string_view::npos;
    if (path.front() == '/' && plain) return std::nullopt;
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
