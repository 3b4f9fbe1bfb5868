// split_command_line on any text: it must not crash, every path it gives must
// come from the text (in order, without overlap, quotes dropped), and paths
// written the way a launcher writes them must come back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "front/command_line.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "split_command_line: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> pieces = zarvik::split_command_line(text);
    std::size_t from = 0;
    for (const std::string& piece : pieces) {
        const std::size_t at = text.find(piece, from);
        check(at != std::string_view::npos, "a path that is not the next part of the text");
        check(piece.find('"') == std::string::npos, "a path with a quote in it");
        from = at + piece.size();
    }

    // The same bytes as paths: cut at each 0 byte, quotes taken out, each
    // quoted, one blank between them.
    std::vector<std::string> paths;
    if (size > 0) {
        paths.emplace_back();
        for (const char c : text) {
            if (c == '\0')
                paths.emplace_back();
            else if (c != '"')
                paths.back() += c;
        }
    }
    std::string line;
    for (const std::string& path : paths) line += (line.empty() ? "\"" : " \"") + path + "\"";
    check(zarvik::split_command_line(line) == paths, "quoted paths do not come back as they were");
    return 0;
}
