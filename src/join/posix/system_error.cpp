/*
 * Turns errno values into message text and into the join's checks for a full disk, a refused
 * operation and lack of memory.
 */
#include "join/system_error.h"

#include <cerrno>
#include <cstring>

namespace zarvik {

std::string system_error_text(int code) { return std::strerror(code); }

bool says_output_disk_full(int code) { return code == ENOSPC || code == EDQUOT; }
bool is_not_allowed(int code) { return code == EACCES || code == EPERM || code == EROFS; }
int out_of_memory_code() { return ENOMEM; }

}  // namespace zarvik
