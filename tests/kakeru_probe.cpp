// A helper for the end-to-end test, run on the same X display as KAKERU.
//
//   kakeru_probe answers COUNT [FROM] the two digits that answer each of COUNT
//                                     questions, after the first FROM of the run
//   kakeru_probe wrong FROM           two digits that answer the question after
//                                     the first FROM of the run wrongly
//   kakeru_probe games GAMES RATE SECONDS [EVERY]
//                                     GAMES games in a row, each answered for
//                                     SECONDS after its Space by keys at RATE a
//                                     second, every EVERY-th answer wrong (none
//                                     if 0 or not given), the questions left
//                                     timing out: for each game a line with the
//                                     count of right answers typed and the
//                                     digits to type
//   kakeru_probe game_ms              how long a game lasts, in milliseconds
//   kakeru_probe sound_plan           the whole game played through a sound
//                                     server: "AT_MS DIGITS" for each answer,
//                                     then "sounds SOUNDS right COUNT"
//   kakeru_probe hold PID PERIOD_MS HOLD_MS SECONDS
//                                     stops PID for HOLD_MS every PERIOD_MS
//                                     (none if 0), as a busy desktop holds a
//                                     program, for SECONDS or until PID ends;
//                                     prints how late, at worst, this probe
//                                     itself was woken: the machine's own stall
//   kakeru_probe shows WINDOW SCREEN  exit 0 if the window's client area shows
//                                     SCREEN exactly: "title", or "result:N"
//                                     for the result of a game with N correct
//   kakeru_probe matches FILE SCREEN  the same for a screenshot of the window
//                                     saved in FILE (the compositor's own, under
//                                     Wayland); SCREEN may also be "about" for
//                                     the about box, or "game:DIGITS" for the game
//                                     after Space and these digits, at any time
//                                     left (it prints the ticks that match), or
//                                     "timedout:DIGITS" for the same once the
//                                     question after the digits has timed out
//   kakeru_probe same FILE FILE       exit 0 if two screenshots are the same to
//                                     the pixel; otherwise says where they differ
//   kakeru_probe grab WINDOW FILE     saves a screenshot of the window
//   kakeru_probe type WINDOW RATE     types the keys read from stdin with XTest,
//                                     RATE keys a second (0: each waits until
//                                     the window has handled the one before)
//   kakeru_probe close WINDOW         asks the window to close, as a window
//                                     manager's close box does
//   kakeru_probe caption              prints the title KAKERU's window carries
//
// The expected screens are rendered here by the same windows and game,
// so they match to the pixel on the same display.

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "key_typing.h"
#include "x_window.h"

#include "Form2.h"
#include "answer_keys.h"
#include "machine_hold.h"
#include "sound_plan.h"
#include "null_screen.h"
#include "program.h"
#include "program_with_sound.h"
#include "window_caption.h"

namespace {

constexpr int kUsage = 2;
constexpr int kMismatch = 1;

/* The program's own assembly, never shown: its Load comes from here. */
struct GameOnPaper : kakeru::testing::ProgramWith<kakeru::testing::SilentSound> {
    GameOnPaper() { game.Form1_Load(); }

    void type(int number) { kakeru::testing::TypeAnswer(game, number); }

    void typeDigits(const QString& digits)
    {
        for (const QChar digit : digits)
            game.Form1_KeyDown(static_cast<std::uint16_t>(kakeru::kDigit0Key + digit.digitValue()));
    }

    /* Starts a game and answers its first `count` questions right at once. */
    void startAnsweringRight(int count)
    {
        game.Form1_KeyDown(kakeru::kSpaceKey);
        for (int i = 0; i < count; ++i)
            type(game.Variables().Product);
    }

    /* Plays a game answering the first `correct` questions right at once. */
    void playToResult(int correct)
    {
        startAnsweringRight(correct);
        for (int i = 0; i < kakeru::kGameTicks; ++i)
            game.Timer1_Timer();
    }

    QImage client() { return program.form1().centralWidget()->grab().toImage(); }
};

QImage GrabWindow(const QString& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

int Answers(int count, int from)
{
    GameOnPaper paper;
    paper.startAnsweringRight(from);
    for (int i = 0; i < count; ++i) {
        const int product = paper.game.Variables().Product;
        std::printf("%s\n", kakeru::testing::AnswerDigits(product).c_str());
        paper.type(product);
    }
    return 0;
}

int WrongAnswer(int from)
{
    GameOnPaper paper;
    paper.startAnsweringRight(from);
    const int wrong = kakeru::testing::WrongAnswerTo(paper.game.Variables().Product);
    std::printf("%s\n", kakeru::testing::AnswerDigits(wrong).c_str());
    return 0;
}

/* Games in a row on paper, one run as KAKERU's own: each answer is typed at
   the tick its second key comes at, so the questions that time out once
   the keys stop are drawn as they are in the window, and the next game
   goes on from the question after them. */
int Games(int games, double keysPerSecond, double seconds, int everyWrong)
{
    constexpr int kKeysPerAnswer = std::tuple_size_v<decltype(kakeru::testing::AnswerKeys(0))>;
    const double gameSeconds = kakeru::kGameTicks * kakeru::kTickMilliseconds / 1000.0;
    if (games < 1 || keysPerSecond <= 0 || seconds <= 0 || seconds >= gameSeconds || everyWrong < 0) {
        std::fprintf(stderr, "kakeru_probe: keys for %g s of a %g s game, at %g a second, every %d wrong?\n",
                     seconds, gameSeconds, keysPerSecond, everyWrong);
        return kUsage;
    }
    const int answers = static_cast<int>(keysPerSecond * seconds) / kKeysPerAnswer;
    GameOnPaper paper;
    for (int game = 0; game < games; ++game) {
        paper.game.Form1_KeyDown(kakeru::kSpaceKey);
        std::string digits;
        int right = 0;
        int ticks = 0;
        for (int answer = 1; answer <= answers; ++answer) {
            const double at = answer * kKeysPerAnswer / keysPerSecond * 1000.0 / kakeru::kTickMilliseconds;
            for (; ticks < static_cast<int>(at); ++ticks)
                paper.game.Timer1_Timer();
            const int product = paper.game.Variables().Product;
            const bool wrong = everyWrong > 0 && answer % everyWrong == 0;
            const int typed = wrong ? kakeru::testing::WrongAnswerTo(product) : product;
            right += wrong ? 0 : 1;
            digits += kakeru::testing::AnswerDigits(typed);
            paper.type(typed);
        }
        for (; ticks < kakeru::kGameTicks; ++ticks)
            paper.game.Timer1_Timer();
        if (paper.game.Variables().Phase != kakeru::kResultPhase) {
            std::fprintf(stderr, "kakeru_probe: game %d did not end on paper\n", game + 1);
            return kUsage;
        }
        std::printf("%d %s\n", right, digits.c_str());
        paper.game.Form1_KeyDown(kakeru::kSpaceKey); // back to the title
    }
    return 0;
}

int PrintSoundPlan()
{
    GameOnPaper paper;
    paper.game.Form1_KeyDown(kakeru::kSpaceKey);
    std::vector<std::int32_t> products;
    const auto productOf = [&](int question) {
        while (static_cast<int>(products.size()) <= question) {
            products.push_back(paper.game.Variables().Product);
            paper.type(products.back());
        }
        return products[static_cast<std::size_t>(question)];
    };
    const kakeru::testing::SoundPlan plan = kakeru::testing::WholeGameOfSounds(productOf);
    for (const kakeru::testing::TimedAnswer& answer : plan.answers)
        std::printf("%d %s\n", answer.atMs, answer.digits.c_str());
    std::printf("sounds %s right %d\n", plan.sounds.c_str(), plan.right);
    return 0;
}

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
        GameOnPaper paper;
        paper.game.Form1_KeyDown(kakeru::kSpaceKey);
        paper.typeDigits(digits);
        if (timedOut && ticks < paper.game.Variables().QuestionLimit)
            continue;
        for (int i = 0; i < ticks; ++i)
            paper.game.Timer1_Timer();
        if (EndsIn(shot, paper.client())) {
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
    GameOnPaper paper;
    if (screen.startsWith(QLatin1String("result:")))
        paper.playToResult(screen.section(QLatin1Char(':'), 1).toInt());
    else if (screen != QLatin1String("title"))
        return kUsage;
    return EndsIn(shot, paper.client()) ? 0 : kMismatch;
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

/* The commands that only speak X, without a toolkit of their own. */
int SpeakX(const std::string& command, const char* window, const char* rate)
{
    probe::XWindow x(std::stoul(window, nullptr, 0));
    if (!x.IsOpen()) {
        std::fprintf(stderr, "kakeru_probe: cannot open the display\n");
        return kUsage;
    }
    if (command == "close") {
        x.RequestClose();
        return 0;
    }
    const std::string keys{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    return probe::TypeKeys(x, keys, std::stod(rate));
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && command == "caption")
        return std::printf("%s\n", kakeru::kWindowCaption) > 0 ? 0 : kUsage;
    if (argc == 2 && command == "game_ms")
        return std::printf("%d\n", kakeru::kGameTicks * kakeru::kTickMilliseconds) > 0 ? 0 : kUsage;
    if (argc == 3 && command == "close")
        return SpeakX(command, argv[2], nullptr);
    if (argc == 4 && command == "type")
        return SpeakX(command, argv[2], argv[3]);
    if (argc == 6 && command == "hold")
        return probe::Hold(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));

    QApplication application(argc, argv);
    kakeru::SetUpApplication();
    const QStringList args = QApplication::arguments();
    if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("answers"))
        return Answers(args[2].toInt(), args.size() == 4 ? args[3].toInt() : 0);
    if (args.size() == 3 && args[1] == QLatin1String("wrong"))
        return WrongAnswer(args[2].toInt());
    if ((args.size() == 5 || args.size() == 6) && args[1] == QLatin1String("games"))
        return Games(args[2].toInt(), args[3].toDouble(), args[4].toDouble(), args.size() == 6 ? args[5].toInt() : 0);
    if (args.size() == 2 && args[1] == QLatin1String("sound_plan"))
        return PrintSoundPlan();
    if (args.size() == 4 && args[1] == QLatin1String("shows"))
        return Shows(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("matches"))
        return MatchesFile(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("same"))
        return Same(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("grab"))
        return GrabWindow(args[2]).save(args[3]) ? 0 : kMismatch;
    std::fprintf(stderr, "usage: kakeru_probe answers COUNT [FROM] | wrong FROM | games GAMES RATE SECONDS [EVERY]"
                         " | game_ms | sound_plan | hold PID PERIOD_MS HOLD_MS SECONDS"
                         " | shows WINDOW SCREEN | matches FILE SCREEN"
                         " | same FILE FILE | grab WINDOW FILE | type WINDOW RATE | close WINDOW | caption\n");
    return kUsage;
}
