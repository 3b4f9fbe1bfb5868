/*
 * Turns a moment into local calendar time with localtime_r, which writes into the caller's own
 * struct rather than shared storage.
 */
#include "join/clock.h"

namespace zarvik {

std::tm local_time(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace zarvik
