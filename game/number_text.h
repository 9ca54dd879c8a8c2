#pragma once

#include <cstdint>
#include <string>

namespace kakeru {

/* How every number is shown: decimal digits after one space, or after "-"
   when negative. NumberText(7) is " 7". */
std::string NumberText(std::int32_t n);

} // namespace kakeru
