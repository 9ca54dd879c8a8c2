#pragma once
// The program's icon, compiled into the program: 32 x 32, 16 colours.

#include <QPixmap>

namespace kakeru {

QPixmap ProgramIcon();

} // namespace kakeru
