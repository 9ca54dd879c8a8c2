// The game and the real libchime together, without a window: the player
// hears the right-answer sound for a right answer and the wrong-answer sound
// for a wrong one.

#include <cstdint>
#include <gtest/gtest.h>

#include "answer_keys.h"
#include "game.h"
#include "heard_audio.h"
#include "null_screen.h"

namespace chime_test {
namespace {

using kakeru::testing::TypeAnswer;

TEST(GameSounds, ARightAnswerSoundsRightAndAWrongAnswerSoundsWrong)
{
    ASSERT_TRUE(RunsWithAudioDriver("disk"));
    DiskAudioFile disk;
    LoadedChime chime;
    kakeru::testing::NullScreen form; // the sounds are what this test is about
    kakeru::Game game(form, chime.Binding());
    game.Form1_Load();
    game.Form1_KeyDown(kakeru::kSpaceKey);

    TypeAnswer(game, game.Variables().Product);
    ASSERT_TRUE(chime.IsBound()) << chime.Errors();
    ASSERT_TRUE(disk.WaitUntilPlayed(SoundSamples("WAVE01")));
    TypeAnswer(game, kakeru::testing::WrongAnswerTo(game.Variables().Product));
    ASSERT_TRUE(disk.WaitUntilPlayed(SoundSamples("WAVE02")));
    chime.Unload();

    EXPECT_TRUE(HeardInTurn(disk.Heard(), SoundSamples("WAVE01"), SoundSamples("WAVE02")));
}

} // namespace
} // namespace chime_test
