#include "icon.h"

namespace kakeru {

QIcon ProgramWindowIcon()
{
    QIcon icon;
    for (const char* picture : {":/kakeru/KAKERU.xpm", ":/kakeru/KAKERU-64.png", ":/kakeru/KAKERU-128.png"})
        icon.addFile(QLatin1String(picture));
    return icon;
}

QPixmap ProgramIcon(qreal devicePixelRatio)
{
    if (devicePixelRatio == 1)
        return QPixmap(QStringLiteral(":/kakeru/KAKERU.xpm"));
    // The nearest larger picture, scaled smoothly down to the device pixels.
    return ProgramWindowIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatio);
}

} // namespace kakeru
