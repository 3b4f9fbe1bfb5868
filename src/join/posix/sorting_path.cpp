#include <filesystem>
#include <system_error>

#include "join/sort_keys.h"

namespace zarvik {

std::string sorting_path(std::string_view path) {
    if (path.empty()) return std::string();
    // Most paths (every dropped one) are absolute and plain already.
    const auto plain = [path] {
        return path.find("/.") == std::string_view::npos && path.find("//") == std::string_view::npos;
    };
    if (path.front() == '/' && plain()) return std::string(path);
    std::filesystem::path absolute(path);
    if (!absolute.is_absolute()) {
        std::error_code unknown;
        const std::filesystem::path here = std::filesystem::current_path(unknown);
        if (unknown) return std::string(path);
        absolute = here / absolute;
    }
    return absolute.lexically_normal().string();
}

}  // namespace zarvik
