#include "fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace kakeru {

void InstallFontFallbacks()
{
    // A page has no system fonts: the web build carries the stand-ins, cut
    // down to the characters the program shows. Elsewhere there are none.
    const QDir carried(QStringLiteral(":/kakeru/fonts"));
    for (const QString& face : carried.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(carried.filePath(face));
    QFont::insertSubstitution(kFixedGothicFace, kFixedGothicFallback);
    QFont::insertSubstitution(kProportionalGothicFace, kProportionalGothicFallback);
}

QFont GothicFont(const QString& face, qreal pointSize, FontStyle style)
{
    QFont font(face);
    font.setPointSizeF(pointSize);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

} // namespace kakeru
