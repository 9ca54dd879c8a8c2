// A helper for the end-to-end test, run on the same X display as KAKERU.
//
//   kakeru_probe answers COUNT        the two digits that answer each of the
//                                     first COUNT questions of a game
//   kakeru_probe shows WINDOW SCREEN  exit 0 if the window's client area shows
//                                     SCREEN exactly: "title", or "result:N"
//                                     for the result of a game with N correct
//   kakeru_probe grab WINDOW FILE     saves a screenshot of the window
//
// The expected screens are rendered here by the same windows and game,
// so they match to the pixel on the same display.

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <cstdio>

#include "Form1.h"
#include "fonts.h"
#include "form1_widgets.h"
#include "game.h"

namespace {

struct Silence : kakeru::SoundPort {
    void P_PlayWave(std::int32_t) override {}
};

constexpr int kUsage = 2;
constexpr int kMismatch = 1;

struct GameOnPaper {
    Silence sound;
    kakeru::Form1 form;
    kakeru::Form1Widgets elements{form};
    kakeru::Game game{elements, sound};

    GameOnPaper() { game.Form1_Load(); }

    void type(int number)
    {
        game.Form1_KeyDown(static_cast<std::uint16_t>(kakeru::kDigit0Key + number / 10));
        game.Form1_KeyDown(static_cast<std::uint16_t>(kakeru::kDigit0Key + number % 10));
    }

    /* Plays a game answering the first `correct` questions right at once. */
    void playToResult(int correct)
    {
        game.Form1_KeyDown(kakeru::kSpaceKey);
        for (int i = 0; i < correct; ++i)
            type(game.Variables().Product);
        for (int i = 0; i < kakeru::kGameTicks; ++i)
            game.Timer1_Timer();
    }

    QImage client() { return form.centralWidget()->grab().toImage(); }
};

QImage GrabWindow(const QString& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

int Answers(int count)
{
    GameOnPaper paper;
    paper.game.Form1_KeyDown(kakeru::kSpaceKey);
    for (int i = 0; i < count; ++i) {
        const int product = paper.game.Variables().Product;
        std::printf("%d%d\n", product / 10, product % 10);
        paper.type(product);
    }
    return 0;
}

int Shows(const QString& window, const QString& screen)
{
    GameOnPaper paper;
    if (screen.startsWith(QLatin1String("result:")))
        paper.playToResult(screen.section(QLatin1Char(':'), 1).toInt());
    else if (screen != QLatin1String("title"))
        return kUsage;
    const QImage expected = paper.client().convertToFormat(QImage::Format_RGB32);
    const QImage shot = GrabWindow(window).convertToFormat(QImage::Format_RGB32);
    if (shot.width() != expected.width() || shot.height() < expected.height())
        return kMismatch;
    // The client area lies below the menu bar, at the bottom of the window.
    const QImage client = shot.copy(0, shot.height() - expected.height(), expected.width(),
                                    expected.height());
    return client == expected ? 0 : kMismatch;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kakeru::InstallFontFallbacks();
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("answers"))
        return Answers(args[2].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("shows"))
        return Shows(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("grab"))
        return GrabWindow(args[2]).save(args[3]) ? 0 : kMismatch;
    std::fprintf(stderr, "usage: kakeru_probe answers COUNT | shows WINDOW SCREEN | grab WINDOW FILE\n");
    return kUsage;
}
