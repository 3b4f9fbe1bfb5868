#include "join/system_error.h"

#include <cstring>

namespace zarvik {

std::string system_error_text(int code) { return std::strerror(code); }

bool says_output_disk_full(int) { return false; }

}  // namespace zarvik
