#include "join/set_aside.h"

namespace zarvik {

std::string set_aside_path(const std::string& final_path, const std::string& label, int attempt) {
    const std::size_t name_start = final_path.find_last_of("/\\") + 1;
    std::size_t dot = final_path.rfind('.');
    if (dot == std::string::npos || dot < name_start) dot = final_path.size();
    std::string tag = " (" + label;
    if (attempt > 1) tag += " " + std::to_string(attempt);
    tag += ")";
    return final_path.substr(0, dot) + tag + final_path.substr(dot);
}

}  // namespace zarvik
