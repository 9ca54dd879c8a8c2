#pragma once
// The library's own module: where its embedded sounds are looked for.

namespace chime {

using ModuleHandle = const void*;

/* Recorded once when the library is loaded, before any call; null before that. */
ModuleHandle OwnModule();

/* Keeps the library loaded to the end of the process, however often its
   callers unload it: for a thread of its own that may outlive them. False
   if the system would not. */
bool KeepOwnModuleLoaded();

} // namespace chime
