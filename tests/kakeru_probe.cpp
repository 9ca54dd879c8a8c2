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
// Each job has its file: the plans on paper (probe_plans.h, no toolkit), the
// screens rendered by KAKERU's own windows (probe_screens.h, the only job
// that starts a QApplication), and the X input tools (key_typing.h,
// machine_hold.h).

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "key_typing.h"
#include "machine_hold.h"
#include "probe_exit.h"
#include "probe_plans.h"
#include "probe_screens.h"
#include "program.h"
#include "game.h"
#include "window_caption.h"

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && command == "caption")
        return std::printf("%s\n", kakeru::kWindowCaption) > 0 ? 0 : probe::kUsage;
    if (argc == 2 && command == "game_ms")
        return std::printf("%d\n", kakeru::kGameTicks * kakeru::kTickMilliseconds) > 0 ? 0 : probe::kUsage;
    if (argc == 3 && command == "close")
        return probe::RunXCommand(command, argv[2], nullptr);
    if (argc == 4 && command == "type")
        return probe::RunXCommand(command, argv[2], argv[3]);
    if (argc == 6 && command == "hold")
        return probe::Hold(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));

    if ((argc == 3 || argc == 4) && command == "answers")
        return probe::Answers(std::atoi(argv[2]), argc == 4 ? std::atoi(argv[3]) : 0);
    if (argc == 3 && command == "wrong")
        return probe::WrongAnswer(std::atoi(argv[2]));
    if ((argc == 5 || argc == 6) && command == "games")
        return probe::Games(std::atoi(argv[2]), std::atof(argv[3]), std::atof(argv[4]),
                            argc == 6 ? std::atoi(argv[5]) : 0);
    if (argc == 2 && command == "sound_plan")
        return probe::PrintSoundPlan();

    const bool screenCommand = command == "shows" || command == "matches" || command == "same" || command == "grab";
    if (argc == 4 && screenCommand) {
        QApplication application(argc, argv);
        kakeru::SetUpApplication();
        const QStringList args = QApplication::arguments();
        if (command == "shows")
            return probe::Shows(args[2], args[3]);
        if (command == "matches")
            return probe::MatchesFile(args[2], args[3]);
        if (command == "same")
            return probe::Same(args[2], args[3]);
        return probe::GrabWindow(args[2]).save(args[3]) ? 0 : probe::kMismatch;
    }
    std::fprintf(stderr, "usage: kakeru_probe answers COUNT [FROM] | wrong FROM | games GAMES RATE SECONDS [EVERY]"
                         " | game_ms | sound_plan | hold PID PERIOD_MS HOLD_MS SECONDS"
                         " | shows WINDOW SCREEN | matches FILE SCREEN"
                         " | same FILE FILE | grab WINDOW FILE | type WINDOW RATE | close WINDOW | caption\n");
    return probe::kUsage;
}
