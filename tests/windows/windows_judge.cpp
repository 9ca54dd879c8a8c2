// What the Windows end-to-end tests expect of KAKERU under wine, worked out
// by the Linux build's own windows and rules.
//
//   kakeru_windows_judge screen FILE SCREEN [OTHER...]
//   kakeru_windows_judge idle-sounds LEVEL
//   kakeru_windows_judge about-ok
//
// about-ok prints where the about box's OK button is, its centre in the
// box's client area, and the client area's width and height.
//
// idle-sounds prints the sounds of a game at LEVEL (1-3) where no key is
// typed after the Space, one "2" for each question that times out, as
// kakeru_heard_on_disk prints them.
//
// screen judges a screenshot against the screens that the Linux build
// renders (each screen's client area). SCREEN and each OTHER name a screen
// as the probe does: "title", "result:N" (the result of a game with N
// correct answers), "game:DIGITS" (the first game at LEVEL1 after Space and
// these digits, typed and looked at within a question's time) or "about".
// The Linux rendering and the Windows one differ in how the fonts are
// drawn (wine's rasteriser and its synthesised bold make the same words a
// few per cent wider, its hinting moves them a few pixels), never in what
// is written, so the two are compared text by text (each label the
// rendering shows, or the whole about box), with a tolerance:
//   - each text's ink (its distance from the background) is cut to its own
//     bounds in both pictures, wherever it starts within kLargestShift
//     pixels of the Linux place;
//   - both are averaged over the same grid of cells, kCellPixels square in
//     the Linux rendering, and compared cell by cell, glyph by glyph (each
//     run of the rendering's columns that hold ink): the mean difference of
//     ink over the most unlike glyph is the text's unlikeness, 0 for the
//     same, 1 for ink against none;
//   - the screen's unlikeness is its most unlike text's.
// FILE shows SCREEN when its unlikeness to SCREEN is at most kMostUnlike,
// and below its unlikeness to every OTHER, which names the screens it
// must not be taken for (a wrong answer shown, a score one off). The
// window's client area is compared from the bottom, below the menu bar,
// whose height depends on the platform's style. Prints each figure.
// Exits 0 when FILE shows SCREEN, 1 when not, 2 on bad input.
// idle-sounds exits 0, or 2 on bad input. KAKERU_JUDGE_TEXTS=1 prints the
// figure of every text compared.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Form2.h"
#include "game_on_paper.h"
#include "null_screen.h"
#include "program.h"
#include "program_with_sound.h"

namespace {

constexpr int kUsage = 2;
constexpr int kMismatch = 1;
/* Luminance from the background at which a pixel counts as all ink. */
constexpr double kFullInk = 128.0;
constexpr double kInked = 0.5;
/* The cells a text's ink is averaged over, in the Linux rendering's pixels. */
constexpr int kCellPixels = 4;
/* How far a glyph may lie from where the glyph before it suggests. */
constexpr int kGlyphShift = 3;
/* How far a text may start from where the Linux build draws it. */
constexpr int kLargestShift = 12;
constexpr double kMostUnlike = 0.125;

/* Where a rendering shows a text (or picture), and whether in a face of
   the program's own: a text in the platform's own face (the about box's
   version line and OK button: Segoe UI on Windows, the desktop's on
   Linux) is only checked to be there. */
struct Text {
    QRect area;
    bool ownFace = true;
};

/* A rendering of a screen, and where its texts are. */
struct Rendering {
    QImage image;
    std::vector<Text> texts;
};

using RenderedGame = kakeru::testing::GameOnPaper<kakeru::testing::ProgramWith<kakeru::testing::SilentSound>>;

/* The client area below the menu bar, and its labels that are shown. */
Rendering ClientArea(RenderedGame& paper)
{
    QWidget* central = paper.program.form1().centralWidget();
    Rendering rendering{central->grab().toImage(), {}};
    for (const QLabel* label : central->findChildren<QLabel*>())
        if (!label->isHidden())
            rendering.texts.push_back({label->geometry(), true});
    return rendering;
}

/* How much of a pixel is ink: its distance in luminance from the
   background, the picture's commonest luminance. */
class InkPicture {
public:
    explicit InkPicture(const QImage& image) : w_(image.width()), h_(image.height()), ink_(w_ * h_)
    {
        std::vector<int> counts(256, 0);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                ++counts[static_cast<std::size_t>(qGray(image.pixel(x, y)))];
        const int background = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                ink_[Index(x, y)] = std::min(1.0, std::abs(qGray(image.pixel(x, y)) - background) / kFullInk);
    }

    double At(int x, int y) const { return ink_[Index(x, y)]; }
    int Width() const { return w_; }
    int Height() const { return h_; }

    /* The smallest rectangle within `area` that holds all its ink; empty if none. */
    QRect InkBounds(const QRect& area) const
    {
        QRect bounds;
        const QRect inside = area.intersected(QRect(0, 0, w_, h_));
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (At(x, y) >= kInked)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }

    int w_, h_;
    std::vector<double> ink_;
};

/* The runs of columns of `area` that hold ink, as rectangles the height
   of the area's ink: a text's glyphs, or glyphs that touch. An underline
   (a row inked across most of the text) is not counted, or the whole text
   would be one run. */
std::vector<QRect> GlyphsOf(const InkPicture& picture, const QRect& area)
{
    std::vector<QRect> glyphs;
    const QRect ink = picture.InkBounds(area);
    if (ink.isEmpty())
        return glyphs;
    std::vector<bool> rule(static_cast<std::size_t>(ink.height()), false);
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        int inked = 0;
        for (int x = ink.left(); x <= ink.right(); ++x)
            inked += picture.At(x, y) >= kInked ? 1 : 0;
        rule[static_cast<std::size_t>(y - ink.top())] = inked * 5 >= ink.width() * 4;
    }
    const auto inked = [&](int x) {
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            if (!rule[static_cast<std::size_t>(y - ink.top())] && picture.At(x, y) >= kInked)
                return true;
        return false;
    };
    for (int x = ink.left(); x <= ink.right();) {
        if (!inked(x)) {
            ++x;
            continue;
        }
        int last = x;
        while (last + 1 <= ink.right() && inked(last + 1))
            ++last;
        glyphs.push_back(QRect(QPoint(x, ink.top()), QPoint(last, ink.bottom())));
        x = last + 1;
    }
    return glyphs;
}

/* The mean difference of ink between `glyph` of `from` and the same
   rectangle of `to` moved by `offset`, over cells kCellPixels square. */
double CellDifference(const InkPicture& from, const InkPicture& to, const QRect& glyph, QPoint offset,
                      const QRect& bounds)
{
    const int columns = (glyph.width() + kCellPixels - 1) / kCellPixels;
    const int rows = (glyph.height() + kCellPixels - 1) / kCellPixels;
    double difference = 0.0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            double own = 0.0, other = 0.0;
            int count = 0;
            for (int y = glyph.top() + row * kCellPixels; y < glyph.top() + (row + 1) * kCellPixels; ++y)
                for (int x = glyph.left() + column * kCellPixels; x < glyph.left() + (column + 1) * kCellPixels; ++x) {
                    if (!bounds.contains(x, y))
                        continue;
                    own += from.At(x, y);
                    other += bounds.contains(x + offset.x(), y + offset.y()) ? to.At(x + offset.x(), y + offset.y()) : 0.0;
                    ++count;
                }
            if (count)
                difference += std::abs(own - other) / count;
        }
    return difference / (columns * rows);
}

/* How unlike `from`'s glyphs in `area` are to `to`'s: each glyph is looked
   for in `to` near where it is, moved by up to kGlyphShift pixels from
   where the glyph before it was found (wine's glyphs come out a pixel or so
   wider each, so the offset grows along a line), and the most unlike
   glyph's difference is the answer. A last glyph that the label clips in
   the shot is left out. */
double GlyphsUnlikeness(const InkPicture& from, const InkPicture& to, const QRect& area, bool lastClipped)
{
    std::vector<QRect> glyphs = GlyphsOf(from, area);
    if (lastClipped && !glyphs.empty())
        glyphs.pop_back();
    const QRect bounds(0, 0, from.Width(), from.Height());
    double worst = 0.0;
    QPoint found(0, 0);
    bool first = true;
    for (const QRect& glyph : glyphs) {
        const int reach = first ? kLargestShift : kGlyphShift;
        double least = 1.0;
        QPoint best = found;
        for (int dy = -kGlyphShift; dy <= kGlyphShift; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const QPoint offset = found + QPoint(dx, dy);
                const double difference = CellDifference(from, to, glyph, offset, bounds);
                if (difference < least) {
                    least = difference;
                    best = offset;
                }
            }
        found = best;
        first = false;
        worst = std::max(worst, least);
    }
    return worst;
}

/* One text, in the shot and in the rendering, compared glyph by glyph both
   ways, so that a glyph missing from either counts. */
double TextUnlikeness(const InkPicture& shot, const InkPicture& model, const Text& text)
{
    const QRect& area = text.area;
    const QRect modelInk = model.InkBounds(area);
    const QRect shotInk = shot.InkBounds(area);
    if (modelInk.isEmpty() || shotInk.isEmpty() || !text.ownFace)
        return modelInk.isEmpty() == shotInk.isEmpty() ? 0.0 : 1.0;
    // wine's text, a little wider, may run into the label's right edge.
    const bool clipped = shotInk.right() >= area.right() - 1 && modelInk.right() < area.right() - 1;
    return std::max(GlyphsUnlikeness(model, shot, area, clipped), GlyphsUnlikeness(shot, model, area, clipped));
}

/* The shot's client area, the size of the rendering, against it: the most
   unlike of its texts. A window that wine frames itself (the about box)
   has a border as wide at the bottom as at the sides, and its caption
   above; the main window is all client, with the menu bar on top. 1 if the
   shot is too small. */
double Unlikeness(const QImage& shot, const Rendering& rendering)
{
    const QImage& expected = rendering.image;
    const int border = (shot.width() - expected.width()) / 2;
    if (border < 0 || shot.height() < expected.height() + 2 * border || expected.isNull())
        return 1.0;
    const InkPicture a(shot.copy(border, shot.height() - border - expected.height(), expected.width(),
                                 expected.height()));
    const InkPicture b(expected);
    double worst = 0.0;
    for (const Text& text : rendering.texts) {
        const double u = TextUnlikeness(a, b, text);
        if (std::getenv("KAKERU_JUDGE_TEXTS"))
            std::printf("  text at %d,%d %dx%d: %.4f\n", text.area.x(), text.area.y(), text.area.width(),
                        text.area.height(), u);
        worst = std::max(worst, u);
    }
    return worst;
}

/* The renderings a screen may show as: one, or one for every time left. */
std::vector<Rendering> Renderings(const QString& screen, bool* known)
{
    *known = true;
    std::vector<Rendering> renderings;
    if (screen == QLatin1String("about")) {
        kakeru::Form2 about(nullptr);
        Rendering rendering{about.grab().toImage(), {}};
        for (const QWidget* child : about.findChildren<QWidget*>())
            if (!child->isHidden() && child->parentWidget() == &about) {
                const auto* label = qobject_cast<const QLabel*>(child);
                const bool picture = label && label->text().isEmpty();
                rendering.texts.push_back({child->geometry(), picture || child->testAttribute(Qt::WA_SetFont)});
            }
        renderings.push_back(rendering);
    } else if (screen == QLatin1String("title")) {
        RenderedGame paper;
        renderings.push_back(ClientArea(paper));
    } else if (screen.startsWith(QLatin1String("result:"))) {
        RenderedGame paper;
        paper.playToResult(screen.section(QLatin1Char(':'), 1).toInt());
        renderings.push_back(ClientArea(paper));
    } else if (screen.startsWith(QLatin1String("game:"))) {
        // The digits typed after `before` ticks, looked at `after` ticks
        // later; neither so long that a question times out (at LEVEL1).
        const QString digits = screen.section(QLatin1Char(':'), 1);
        for (int before = 0; before < kakeru::kQuestionLimits[0]; ++before)
            for (int after = 0; after < kakeru::kQuestionLimits[0]; ++after) {
                RenderedGame paper;
                paper.press(kakeru::kSpaceKey);
                paper.tick(before);
                paper.typeDigits(digits.toStdString());
                paper.tick(after);
                renderings.push_back(ClientArea(paper));
            }
    } else {
        *known = false;
    }
    return renderings;
}

double LeastUnlikeness(const QImage& shot, const QString& screen, bool* known)
{
    double least = 1.0;
    for (const Rendering& rendering : Renderings(screen, known))
        least = std::min(least, Unlikeness(shot, rendering));
    return least;
}

class HeardSounds : public kakeru::SoundPort {
public:
    std::string heard;
    void P_PlayWave(std::int32_t n) override { heard += std::to_string(n); }
};

int IdleSounds(int level)
{
    if (level < 1 || level > static_cast<int>(std::size(kakeru::kAllLevelItems)))
        return kUsage;
    kakeru::testing::NullScreen screen;
    HeardSounds sound;
    kakeru::Game game(screen, sound);
    game.Form1_Load();
    game.LevelClick(kakeru::kAllLevelItems[level - 1]);
    game.Form1_KeyDown(kakeru::kSpaceKey);
    for (int i = 0; i < kakeru::kGameTicks; ++i)
        game.Timer1_Timer();
    std::printf("%s\n", sound.heard.c_str());
    return 0;
}

/* Where the about box's OK button is: its centre, and the size of the box. */
int AboutOk()
{
    kakeru::Form2 about(nullptr);
    about.adjustSize();
    const QPushButton* ok = about.findChild<QPushButton*>();
    if (!ok)
        return kUsage;
    const QImage image = about.grab().toImage();
    std::printf("%d %d %d %d\n", ok->geometry().center().x(), ok->geometry().center().y(), image.width(),
                image.height());
    return 0;
}

int JudgeScreen(const QStringList& args)
{
    const QImage shot(args[2]);
    if (shot.isNull()) {
        std::fprintf(stderr, "kakeru_windows_judge: cannot read the picture %s\n", qPrintable(args[2]));
        return kUsage;
    }
    bool known = true;
    const double own = LeastUnlikeness(shot, args[3], &known);
    if (!known) {
        std::fprintf(stderr, "kakeru_windows_judge: no such screen: %s\n", qPrintable(args[3]));
        return kUsage;
    }
    std::printf("%s: unlikeness %.4f (at most %.4f)\n", qPrintable(args[3]), own, kMostUnlike);
    bool shows = own <= kMostUnlike;
    for (int i = 4; i < args.size(); ++i) {
        const double other = LeastUnlikeness(shot, args[i], &known);
        if (!known) {
            std::fprintf(stderr, "kakeru_windows_judge: no such screen: %s\n", qPrintable(args[i]));
            return kUsage;
        }
        std::printf("%s: unlikeness %.4f\n", qPrintable(args[i]), other);
        shows = shows && own < other;
    }
    return shows ? 0 : kMismatch;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kakeru::SetUpApplication();
    const QStringList args = QApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("about-ok"))
        return AboutOk();
    if (args.size() == 3 && args[1] == QLatin1String("idle-sounds"))
        return IdleSounds(args[2].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("render")) {
        bool known = true;
        const std::vector<Rendering> renderings = Renderings(args[2], &known);
        return known && renderings.front().image.save(args[3]) ? 0 : kUsage;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("screen"))
        return JudgeScreen(args);
    std::fprintf(stderr, "usage: kakeru_windows_judge screen FILE SCREEN [OTHER...] | idle-sounds LEVEL | about-ok\n");
    return kUsage;
}
