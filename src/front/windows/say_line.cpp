#include "front/say.h"
#include "front/text_out.h"
#include "front/text_out.h"

namespace zarvik {

// A console gets the line as its own wide characters, a file or a pipe as
// UTF-8 (see text_out.h).
void say(std::string_view line) {
    put_text(stderr, "zarvik: ");
    put_text(stderr, line);
    put_text(stderr, "\n");
}

}  // namespace zarvik
