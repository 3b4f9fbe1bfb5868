#include "join/system_error.h"

#include <cstring>

namespace zarvik {

std::string system_error_text(int code) { return std::strerror(code); }

}  // namespace zarvik
