#include "front/path_list.h"

#include <cstring>
#include <memory>

#include "front/list_source.h"

namespace zarvik {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

void add_entry(std::string& entry, std::vector<std::string>& paths) {
#ifdef _WIN32
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
#endif
    if (entry.empty()) return;
    paths.push_back(entry);
    entry.clear();
}

}  // namespace

PathListRead read_path_list(const std::string& name, bool null_separated, std::vector<std::string>& paths) {
    PathListRead result;
    const std::size_t before = paths.size();
    ListSource source(name);
    const char separator = null_separated ? '\0' : '\n';
    const auto chunk = std::make_unique<char[]>(kChunk);
    std::string entry;
    std::size_t line = 1;
    while (source.error() == 0) {
        const std::size_t got = source.read(chunk.get(), kChunk);
        if (got == 0) break;
        const char* at = chunk.get();
        const char* const end = at + got;
        while (at < end) {
            const char* stop = static_cast<const char*>(std::memchr(at, separator, static_cast<std::size_t>(end - at)));
            const char* const piece_end = stop ? stop : end;
            if (!null_separated && std::memchr(at, '\0', static_cast<std::size_t>(piece_end - at))) {
                // A NUL cannot stand in a path: the list is not what it
                // was taken for (most likely a NUL-separated one).
                result.nul_line = line;
                paths.resize(before);
                return result;
            }
            entry.append(at, piece_end);
            if (!stop) break;
            add_entry(entry, paths);
            ++line;
            at = stop + 1;
        }
    }
    if (source.error() != 0) {
        result.error = source.error();
        paths.resize(before);
        return result;
    }
    add_entry(entry, paths);
    return result;
}

}  // namespace zarvik
