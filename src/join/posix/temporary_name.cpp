/*
 * Makes and recognizes the hidden names outputs stand under before their final name: a fixed
 * prefix, six base-32 characters, then a fixed suffix.
 */
#include "join/posix/temporary_name.h"

#include <sys/random.h>
#include <unistd.h>

namespace zarvik {
namespace {

constexpr std::string_view kPrefix = ".zarvik-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kRandomLength = 6;

}  // namespace

std::string new_temporary_name() {
    unsigned char bytes[kRandomLength] = {};
    // When getrandom fails or fills fewer bytes, the process id and a per-process counter stand
    // in, so each call still gets a changed name.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string name(kPrefix);
    // Each byte's low five bits pick a digit; 256 divides by 32, so random bytes give every digit
    // equally.
    for (unsigned char b : bytes) name += digits[b % 32];
    name += kSuffix;
    return name;
}

bool is_temporary_name(std::string_view file_name) {
    // Length is checked too, so names that merely share the prefix and suffix do not match.
    return file_name.size() == kPrefix.size() + kRandomLength + kSuffix.size() && file_name.starts_with(kPrefix) &&
           file_name.ends_with(kSuffix);
}

}  // namespace zarvik
