#include "join/set_aside.h"

namespace zarvik {

std::string set_aside_path(const std::string& path, const std::string& label, int attempt) {
    const std::size_t name_start = path.find_last_of("/\\") + 1;
    std::size_t dot = path.rfind('.');
    // A name that starts with its only dot (".hidden") has no extension.
    if (dot == std::string::npos || dot <= name_start) dot = path.size();
    std::string tag;
    if (!label.empty()) tag = " (" + label + (attempt > 1 ? " " + std::to_string(attempt) : "") + ")";
    else if (attempt > 1) tag = " (" + std::to_string(attempt) + ")";
    return path.substr(0, dot) + tag + path.substr(dot);
}

}  // namespace zarvik
