#pragma once
// Plays whole games in a real KAKERU window through the X server, as a
// player at the keyboard would: two answers of three right, one wrong.

#include <chrono>

#include "game_on_paper.h"
#include "x11_watch.h"

namespace kakeru::bench {

class GamePlayer {
public:
    GamePlayer(X11Watch& watch, Window window);

    /* Space on the title screen, answers for the game's 30 s, then waits
       until the result screen is up. */
    void PlayOneGame();
    /* Space on the result screen, back to the title. */
    void BackToTitle();

private:
    void Press(std::uint16_t gameKeyCode);
    void AnswerCurrentQuestion(bool right);

    X11Watch& watch_;
    Window window_;
    testing::GameOnPaper<> mirror_; // the game as KAKERU plays it
    int answersGiven_ = 0;
};

} // namespace kakeru::bench
