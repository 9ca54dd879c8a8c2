// Prints when each of 30 ticks of Timer1 comes, measured from the moment it
// was started by the Space that starts a game, and how far each is from its
// whole second.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "null_screen.h"
#include "program.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kakeru::testing::SilentSound sound;
    kakeru::Program program(sound);
    kakeru::Form1& form = program.form1();

    constexpr int kTicks = kakeru::kGameTicks;
    QElapsedTimer clock;
    int ticks = 0;
    qint64 worstNs = 0;
    QObject::connect(&form, &kakeru::Form1::Timer1_Timer, [&] {
        ++ticks;
        const qint64 offsetNs = clock.nsecsElapsed() - ticks * qint64(kakeru::kTickMilliseconds) * 1'000'000;
        worstNs = std::max(worstNs, std::abs(offsetNs));
        std::printf("tick %2d  %+8.3f ms\n", ticks, offsetNs / 1e6);
        if (ticks == kTicks)
            QApplication::quit();
    });
    program.game().Form1_Load(); // as its first show would; the window stays hidden
    clock.start();
    program.game().Form1_KeyDown(kakeru::kSpaceKey);
    QApplication::exec();
    std::printf("tick %d came %.3f ms from its whole second at worst\n", kTicks, worstNs / 1e6);
    return 0;
}
