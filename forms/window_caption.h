#pragma once
// The caption of both windows, in UTF-8 and without Qt, so that the tools
// that find KAKERU's window by its title on the X server share it too.

namespace kakeru {

inline constexpr const char* kWindowCaption = "モグタロウの　カケルドン";

} // namespace kakeru
