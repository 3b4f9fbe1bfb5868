// Text as a URI carries it: every byte but the ASCII letters and digits and
// those of `kept` as "%XX" (upper-case hex). A file URI and the trash's record
// of where a file came from each keep their own set.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

std::string percent_encoded(std::string_view text, std::string_view kept);

}  // namespace zarvik
