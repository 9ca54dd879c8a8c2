#include "fonts.h"

namespace kakeru {

void InstallFontFallbacks()
{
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
