/*
 * Condenses a label's font by the ratio of box width to text width when the box is lower than two
 * lines.
 */
#include "caption_fit.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLabel>

namespace kakeru {

namespace {

constexpr int kNaturalStretch = 100; // QFont::Unstretched

} // namespace

void FitCaptionToOneLine(QLabel& label)
{
    QFont font = label.font();
    // Measured from the natural width, or the stretch left by an earlier, longer caption would
    // persist.
    font.setStretch(kNaturalStretch);
    const QFontMetricsF metrics(font);
    const bool holdsOneLine = label.height() < 2 * metrics.lineSpacing();
    const qreal textWidth = metrics.horizontalAdvance(label.text());
    if (holdsOneLine && textWidth > label.width())
        font.setStretch(static_cast<int>(std::floor(kNaturalStretch * label.width() / textWidth)));
    label.setFont(font);
}

} // namespace kakeru
