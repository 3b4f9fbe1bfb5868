/*
 * Writes text as raw bytes and flushes so it shows at once.
 */
#include "front/text_out.h"

namespace zarvik {

void put_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace zarvik
