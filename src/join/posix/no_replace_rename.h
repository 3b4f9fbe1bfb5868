// Giving a file a new name without ever replacing a file that has it.
#pragma once

namespace zarvik {

// Renames `from` to `to`, failing with EEXIST when `to` exists. Returns 0 or
// an errno value.
int rename_without_replacing(const char* from, const char* to);

}  // namespace zarvik
