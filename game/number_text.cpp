#include "number_text.h"

namespace kakeru {

std::string NumberText(std::int32_t n)
{
    std::string digits = std::to_string(n); // already starts with '-' when negative
    return n < 0 ? digits : " " + digits;
}

} // namespace kakeru
