#pragma once
// The two Japanese gothic faces the windows ask for by name, and the
// metric-compatible faces that stand in for them where they are missing.

#include <QFont>
#include <QString>

namespace kakeru {

inline const QString kFixedGothicFace = QStringLiteral("ＭＳ ゴシック");
inline const QString kProportionalGothicFace = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFixedGothicFallback = QStringLiteral("IPAGothic");
inline const QString kProportionalGothicFallback = QStringLiteral("IPAPGothic");

/* fontconfig knows no alias for the two names and would fall back to a
   Latin face, so the stand-ins are named here; the faces the program
   carries (the web build's) are added first. Call once, before any window
   is built. */
void InstallFontFallbacks();

struct FontStyle {
    bool bold = false;
    bool underline = false;
};

QFont GothicFont(const QString& face, qreal pointSize, FontStyle style = {});

} // namespace kakeru
