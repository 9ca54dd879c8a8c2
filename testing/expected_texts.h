#pragma once
// The captions a test expects, written out here character by character, so
// that they do not come from the game's own formatting.

#include <cstdint>
#include <string>

namespace kakeru::testing {

/* The question as Label1 shows it for factors 1 to 9: " 3 * 7". */
std::string ExpectedQuestion(std::int32_t factorA, std::int32_t factorB);

} // namespace kakeru::testing
