/*
 * Supplies the name by which this platform's trash is mentioned.
 */
#include "front/platform_words.h"

namespace zarvik {

const char* const kTrashName = "the Trash";

}  // namespace zarvik
