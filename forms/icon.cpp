#include "icon.h"

namespace kakeru {

QPixmap ProgramIcon()
{
    return QPixmap(QStringLiteral(":/kakeru/KAKERU.xpm"));
}

} // namespace kakeru
