#include "join/temporary_name.h"

#include <atomic>
#include <chrono>
#include <random>

namespace zarvik {
namespace {

constexpr std::string_view kPrefix = ".zarvik-";
constexpr std::string_view kSuffix = ".part";
constexpr std::string_view kWholeSuffix = ".mpg";
constexpr std::size_t kRandomLength = 6;

// The system's randomness where it has some; the clock and a counter where
// it has none, which still differ from one attempt to the next (the caller
// tries again on a clash).
std::uint64_t random_bits() {
    try {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        static std::atomic<std::uint64_t> counter{0};
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (now ^ (++counter * 0x9e3779b97f4a7c15u)) * 0xbf58476d1ce4e5b9u;
    }
}

}  // namespace

std::string new_temporary_name(TemporaryHolds holds) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::uint64_t bits = random_bits();
    std::string name(kPrefix);
    for (std::size_t i = 0; i < kRandomLength; ++i, bits >>= 5) name += digits[bits % 32];
    name += holds == TemporaryHolds::WholeJoin ? kWholeSuffix : kSuffix;
    return name;
}

namespace {

bool is_named(std::string_view file_name, std::string_view suffix) {
    return file_name.size() == kPrefix.size() + kRandomLength + suffix.size() && file_name.starts_with(kPrefix) &&
           file_name.ends_with(suffix);
}

}  // namespace

bool is_temporary_name(std::string_view file_name) {
    return is_named(file_name, kSuffix) || is_named(file_name, kWholeSuffix);
}

bool holds_whole_join(std::string_view file_name) { return is_named(file_name, kWholeSuffix); }

}  // namespace zarvik
