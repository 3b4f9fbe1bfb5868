// The error a folder named as an input is reported with.
#pragma once

namespace zarvik {

// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw-w64 10 does not declare.
inline constexpr int kNotForAFolder = 336;

}  // namespace zarvik
