/*
 * Hands each event to the game first and to the rule checker straight after, so that the checker
 * finds the game as the event left it. Load comes before the first Play.
 */
#include "play_session.h"

namespace kakeru::stress {

std::string PlaySession::Load()
{
    game_.Form1_Load();
    const std::string broken = checker_.AfterLoad();
    return broken.empty() ? broken : "at load: " + broken;
}

std::string PlaySession::Play(const Event& event)
{
    const std::string broken = Deliver(event);
    return broken.empty() ? broken : "after " + Describe(event) + ": " + broken;
}

std::string PlaySession::Deliver(const Event& event)
{
    switch (event.kind) {
    case EventKind::KeyDown:
        game_.Form1_KeyDown(event.keyCode);
        return checker_.AfterKeyDown(event.keyCode);
    case EventKind::SecondPasses:
        // Asked before the tick, since the tick that ends a game stops the timer.
        if (!form_.TimerRunning())
            return checker_.AfterQuietSecond(); // a stopped Timer1 delivers nothing
        game_.Timer1_Timer();
        return checker_.AfterTick();
    case EventKind::LevelClick:
        game_.LevelClick(event.level);
        return checker_.AfterLevelClick(event.level);
    }
    return "unknown event";
}

} // namespace kakeru::stress
