#pragma once
// The program's icon, compiled into the program: 32 x 32, 16 colours, with
// the same picture drawn at 64 and 128 pixels for screens that scale.

#include <QIcon>
#include <QPixmap>

namespace kakeru {

inline constexpr int kIconSize = 32;

/* The icon at its 32 x 32 logical pixels for a screen of this device pixel
   ratio: the 32-pixel picture itself at 1, and at 2 a 64-pixel picture
   drawn at that size, not the small one scaled up. */
QPixmap ProgramIcon(qreal devicePixelRatio = 1);
/* Every size, for the window icon: the platform picks the one it needs. */
QIcon ProgramWindowIcon();

} // namespace kakeru
