#pragma once
// Hands Form1's events to the game.

namespace kakeru {

class Form1;
class Game;

/* Connect before Form1 is first shown, so that its Load reaches the game. */
void ConnectGame(Form1& form, Game& game);

} // namespace kakeru
