// The local time of day at which a join starts, as the platform's clock and
// time zone give it.
#pragma once

#include <ctime>

namespace zarvik {

// `moment` broken down in the user's local time zone.
std::tm local_time(std::time_t moment);

}  // namespace zarvik
