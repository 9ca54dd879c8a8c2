#pragma once
// A label that wraps its caption at spaces first. The title is two words
// set apart by spaces; wrapping anywhere, as Japanese text otherwise may,
// would put the first kana of the second word at the end of line one.

#include <QLabel>
#include <QStringList>

class QFontMetricsF;

namespace kakeru {

/* The lines a caption is drawn in within a box of this width: greedy, at
   runs of spaces; a word wider than the box is broken where it must be. */
QStringList CaptionLines(const QString& caption, const QFontMetricsF& metrics, qreal width);

class CaptionLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    /* What paintEvent draws: one line in a box that holds one line. */
    QStringList DrawnLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kakeru
