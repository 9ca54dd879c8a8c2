#pragma once
// A label that draws its caption as the game means it to be read.
// - It wraps at spaces first. The title is two words set apart by spaces;
//   wrapping anywhere, as Japanese text otherwise may, would put the first
//   kana of the second word at the end of line one.
// - A box that holds one line draws a caption too wide for it condensed
//   just enough to fit. The boxes were sized for the original Japanese
//   faces; the stand-ins run a few pixels wider, enough to wrap "秒" of the
//   time left or "～" of a rating out of sight.
// Both are worked out when the label is drawn, so hidden labels cost no
// font look-ups at start-up.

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

    /* What paintEvent draws with: the label's font, condensed if need be. */
    QFont DrawnFont() const;
    /* What paintEvent draws, each line aligned as the label says: one line
       in a box that holds one line, or when word wrap is off. */
    QStringList DrawnLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kakeru
