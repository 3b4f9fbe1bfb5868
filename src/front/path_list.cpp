#include "front/path_list.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "front/list_source.h"

namespace zarvik {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

void add_entry(std::string_view entry, PathStore& paths) {
#ifdef _WIN32
    if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
#endif
    if (!entry.empty()) paths.add(entry);
}

}  // namespace

PathListRead read_path_list(const std::string& name, bool null_separated, PathStore& paths) {
    PathListRead result;
    // Read apart and handed over whole once it is all good.
    PathStore read;
    ListSource source(name);
    const char separator = null_separated ? '\0' : '\n';
    const auto chunk = std::make_unique<char[]>(kChunk);
    // The start of a path that a read cut off; most paths are taken straight
    // from the chunk.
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
                return result;
            }
            if (!stop) {
                entry.append(at, piece_end);
                break;
            }
            if (entry.empty()) {
                add_entry(std::string_view(at, static_cast<std::size_t>(piece_end - at)), read);
            } else {
                entry.append(at, piece_end);
                add_entry(entry, read);
                entry.clear();
            }
            ++line;
            at = stop + 1;
        }
    }
    if (source.error() != 0) {
        result.error = source.error();
        return result;
    }
    add_entry(entry, read);
    paths.append(std::move(read));
    return result;
}

}  // namespace zarvik
