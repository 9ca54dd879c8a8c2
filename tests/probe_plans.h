#pragma once
// What to type and what to expect, for the probe's commands of the same
// names; each prints its plan and returns the probe's exit code.

namespace probe {

/* The two digits that answer each of `count` questions, after the first `from`. */
int Answers(int count, int from);
/* Two digits that answer the question after the first `from` wrongly. */
int WrongAnswer(int from);
/* `games` games in a row, answered for `seconds` after each Space by keys at
   `keysPerSecond`, every `everyWrong`-th answer wrong (none if 0): for each
   game the count of right answers typed and the digits to type. */
int Games(int games, double keysPerSecond, double seconds, int everyWrong);
/* The whole game played through a sound server: each answer's time and
   digits, then the sounds it must give. */
int PrintSoundPlan();

} // namespace probe
