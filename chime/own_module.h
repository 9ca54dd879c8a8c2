#pragma once
// The library's own module: where its embedded sounds are looked for.

namespace chime {

using ModuleHandle = const void*;

/* Recorded once when the library is loaded, before any call; null before that. */
ModuleHandle OwnModule();

} // namespace chime
