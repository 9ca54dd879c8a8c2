#include "expected_texts.h"

#include <stdexcept>

namespace kakeru::testing {

namespace {

/* A factor as it is shown: one space, then its one digit. */
std::string ShownFactor(std::int32_t factor)
{
    if (factor < 1 || factor > 9)
        throw std::out_of_range("a factor is 1 to 9, not " + std::to_string(factor));
    return std::string(" ") + "0123456789"[factor];
}

} // namespace

std::string ExpectedQuestion(std::int32_t factorA, std::int32_t factorB)
{
    return ShownFactor(factorA) + " *" + ShownFactor(factorB);
}

} // namespace kakeru::testing
