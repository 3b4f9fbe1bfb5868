/*
 * Windows wording for what the shared messages leave to the platform: the trash's name, and why a
 * shortcut on the command line was left out of a join.
 */
#include "front/platform_words.h"

#include "front/windows/shortcut.h"

namespace zarvik {

const char* const kTrashName = "the Recycle Bin";

std::string shortcut_to_missing_file(const std::string& target) {
    return "shortcut to a missing file (" + target + ")";
}

std::string shortcut_to_no_file() { return "shortcut to something that is not a file"; }

std::string shortcut_chain_too_long() {
    return "more than " + std::to_string(kShortcutChainLimit) + " shortcuts in a row (a loop?)";
}

}  // namespace zarvik
