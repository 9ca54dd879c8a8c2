// The probe's screens: the ones KAKERU must show, rendered here by the same
// windows and game, never shown, so that they match to the pixel on the
// same display.

#include "probe_screens.h"

#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <cstdio>

#include "Form2.h"
#include "game_on_paper.h"
#include "probe_exit.h"
#include "program_with_sound.h"

namespace probe {

namespace {

using RenderedGame = kakeru::testing::GameOnPaper<kakeru::testing::ProgramWith<kakeru::testing::SilentSound>>;

QImage ClientArea(RenderedGame& paper) { return paper.program.form1().centralWidget()->grab().toImage(); }

/* Pixels alone: a picture read from a file may carry a colour space or a
   resolution that a rendered one has not. */
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y)
        if (!std::equal(left.constScanLine(y), left.constScanLine(y) + left.width() * 4,
                        right.constScanLine(y)))
            return false;
    return true;
}

/* Whether `shot` ends in the client area `expected`, below the menu bar. */
bool EndsIn(const QImage& shot, const QImage& expected)
{
    if (shot.width() != expected.width() || shot.height() < expected.height())
        return false;
    return SamePixels(shot.copy(0, shot.height() - expected.height(), expected.width(), expected.height()),
                      expected);
}

bool IsDigits(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

/* A running game is matched at every count of ticks it may have reached
   (since the digits, when `timedOut`, at least as many as the question after
   them may wait). */
int MatchesGame(const QImage& shot, const QString& digits, bool timedOut)
{
    if (!IsDigits(digits))
        return kUsage;
    for (int ticks = 0; ticks < kakeru::kGameTicks; ++ticks) {
        RenderedGame paper;
        paper.press(kakeru::kSpaceKey);
        paper.typeDigits(digits.toStdString());
        if (timedOut && ticks < paper.game.Variables().QuestionLimit)
            continue;
        paper.tick(ticks);
        if (EndsIn(shot, ClientArea(paper))) {
            std::printf("ticks %d\n", ticks);
            return 0;
        }
    }
    return kMismatch;
}

int Matches(const QImage& shot, const QString& screen)
{
    if (screen.startsWith(QLatin1String("game:")) || screen.startsWith(QLatin1String("timedout:")))
        return MatchesGame(shot, screen.section(QLatin1Char(':'), 1), screen.startsWith(QLatin1String("t")));
    if (screen == QLatin1String("about")) {
        kakeru::Form2 about(nullptr);
        return SamePixels(shot, about.grab().toImage()) ? 0 : kMismatch;
    }
    RenderedGame paper;
    if (screen.startsWith(QLatin1String("result:")))
        paper.playToResult(screen.section(QLatin1Char(':'), 1).toInt());
    else if (screen != QLatin1String("title"))
        return kUsage;
    return EndsIn(shot, ClientArea(paper)) ? 0 : kMismatch;
}

} // namespace

QImage GrabWindow(const QString& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

int Shows(const QString& window, const QString& screen)
{
    return Matches(GrabWindow(window), screen);
}

int MatchesFile(const QString& file, const QString& screen)
{
    const QImage shot(file);
    if (shot.isNull()) {
        std::fprintf(stderr, "kakeru_probe: cannot read the picture %s\n", qPrintable(file));
        return kUsage;
    }
    return Matches(shot, screen);
}

int Same(const QString& oneFile, const QString& otherFile)
{
    const QImage one = QImage(oneFile).convertToFormat(QImage::Format_RGB32);
    const QImage other = QImage(otherFile).convertToFormat(QImage::Format_RGB32);
    if (one.isNull() || other.isNull()) {
        std::fprintf(stderr, "kakeru_probe: cannot read %s\n", qPrintable(one.isNull() ? oneFile : otherFile));
        return kUsage;
    }
    if (one.size() != other.size()) {
        std::printf("sizes differ: %dx%d and %dx%d\n", one.width(), one.height(), other.width(),
                    other.height());
        return kMismatch;
    }
    QRect differing;
    int count = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                differing |= QRect(x, y, 1, 1);
                ++count;
            }
    if (count == 0)
        return 0;
    std::printf("%d pixels differ, within %dx%d at %d,%d\n", count, differing.width(), differing.height(),
                differing.x(), differing.y());
    return kMismatch;
}

} // namespace probe
