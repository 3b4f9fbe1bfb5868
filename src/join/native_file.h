// How an open file is named to the platform's own calls. The engine only
// passes it along; the platform's file services are the ones that use it.
#pragma once

namespace zarvik {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
inline constexpr NativeFile kNoFile = nullptr;
#else
using NativeFile = int;  // a file descriptor
inline constexpr NativeFile kNoFile = -1;
#endif

}  // namespace zarvik
