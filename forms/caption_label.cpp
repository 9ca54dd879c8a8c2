/*
 * Wraps, condenses and paints a caption at paint time. paintEvent takes its font from DrawnFont
 * and its lines from DrawnLines; both put the same HoldsOneLine question to the label's own font,
 * so condensing and wrapping exclude each other. CaptionLines cuts the text into words that keep
 * their spaces, fills lines greedily and sends a word that does not fit on the current line
 * through BreakAnywhere.
 */
#include "caption_label.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace kakeru {

namespace {

/* A word with the spaces that follow it, so spaces stay at the end of a line. */
QStringList WordsWithTrailingSpaces(const QString& caption)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A word ends at the last space of a run: "AB  CD" gives "AB  " and "CD".
        const bool wordEnds = caption[i] == u' ' && (i + 1 == caption.size() || caption[i + 1] != u' ');
        word += caption[i];
        if (wordEnds) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

qreal InkWidth(const QString& text, const QFontMetricsF& metrics)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return metrics.horizontalAdvance(text.left(end)); // trailing spaces may overhang
}

/* Pieces of a word too wide for the box, each as long as fits, at least one character. */
QStringList BreakAnywhere(const QString& word, const QFontMetricsF& metrics, qreal width)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < word.size(); ++i) {
        QString next(word[i]);
        // Both halves of a surrogate pair move together, so a character is not cut in two.
        if (word[i].isHighSurrogate() && i + 1 < word.size())
            next += word[++i];
        // An empty piece takes its character unmeasured, so a box narrower than one character
        // yields no empty pieces.
        if (!piece.isEmpty() && InkWidth(piece + next, metrics) > width) {
            pieces << piece;
            piece.clear();
        }
        piece += next;
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

constexpr int kNaturalStretch = 100; // QFont::Unstretched

bool HoldsOneLine(const QRect& box, const QFontMetricsF& metrics)
{
    // With a line spacing of 16, a box 31 high holds one line and a box 32 high does not.
    return box.height() < 2 * metrics.lineSpacing();
}

} // namespace

QStringList CaptionLines(const QString& caption, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString& word : WordsWithTrailingSpaces(caption)) {
        if (InkWidth(line + word, metrics) <= width) {
            line += word;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        // A word that fits by itself comes back as one piece and starts the new line. The last
        // piece of a broken word stays open, so the next word may join it.
        for (const QString& piece : BreakAnywhere(word, metrics, width)) {
            if (!line.isEmpty())
                lines << line;
            line = piece;
        }
    }
    // An empty caption still gives one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

QFont CaptionLabel::DrawnFont() const
{
    QFont drawn = font();
    const QFontMetricsF metrics(drawn);
    const QRect box = contentsRect();
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Text 120 wide in a box of 108 gets a stretch of 90; rounding down keeps the factor from
    // exceeding the ratio.
    if (HoldsOneLine(box, metrics) && textWidth > box.width())
        drawn.setStretch(static_cast<int>(std::floor(kNaturalStretch * box.width() / textWidth)));
    return drawn;
}

QStringList CaptionLabel::DrawnLines() const
{
    const QFontMetricsF metrics(font());
    const QRect box = contentsRect();
    if (!wordWrap() || HoldsOneLine(box, metrics))
        return {text()};
    return CaptionLines(text(), metrics, box.width());
}

void CaptionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont drawn = DrawnFont();
    painter.setFont(drawn);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(drawn);
    const QRect box = contentsRect();
    // The lines are already cut, so the painter must not break them again. The label's vertical
    // alignment is dropped: lines stack from the top.
    const int lineFlags = Qt::TextSingleLine | Qt::AlignTop | (alignment() & Qt::AlignHorizontal_Mask);
    qreal top = box.top();
    for (const QString& line : DrawnLines()) {
        painter.drawText(QRectF(box.left(), top, box.width(), metrics.height()), lineFlags, line);
        top += metrics.lineSpacing();
    }
}

} // namespace kakeru
