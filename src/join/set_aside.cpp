#include "join/set_aside.h"

namespace zarvik {

std::string set_aside_path(const std::string& path, const std::string& label, int attempt) {
    const std::size_t name_start = path.find_last_of("/\\") + 1;
    std::size_t dot = path.rfind('.');
    // A name that starts with its only dot (".hidden") has no extension.
    if (dot == std::string::npos || dot <= name_start) dot = path.size();
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on " (" + a string.
    std::string named = path.substr(0, dot);
    if (!label.empty() || attempt > 1) {
        named += " (";
        named += label;
        // "(earlier, 2)": a copy's number, the bigger the newer, as copies
        // of a file are numbered ("(earlier 2)" would read as older than
        // "(earlier)").
        if (!label.empty() && attempt > 1) named += ", ";
        if (attempt > 1) named += std::to_string(attempt);
        named += ')';
    }
    named += path.substr(dot);
    return named;
}

}  // namespace zarvik
