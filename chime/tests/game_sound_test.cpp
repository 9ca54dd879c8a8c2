// The game and the real libchime together, without a window: the player
// hears the right-answer sound for a right answer and the wrong-answer sound
// for a wrong one.

#include <cstdint>
#include <gtest/gtest.h>

#include "form1_elements.h"
#include "game.h"
#include "heard_audio.h"

namespace chime_test {
namespace {

/* A screen nobody looks at: the sounds are what this test is about. */
class UnseenForm1 : public kakeru::Form1Elements {
public:
    void SetCaption(kakeru::Label, std::string_view) override {}
    void SetVisible(kakeru::Label, bool) override {}
    void SetTimer1Interval(std::int32_t) override {}
    void SetChecked(kakeru::LevelItem, bool) override {}
};

void TypeAnswer(kakeru::Game& game, std::int32_t answer)
{
    game.Form1_KeyDown(static_cast<std::uint16_t>(kakeru::kDigit0Key + answer / 10));
    game.Form1_KeyDown(static_cast<std::uint16_t>(kakeru::kDigit0Key + answer % 10));
}

TEST(GameSounds, ARightAnswerSoundsRightAndAWrongAnswerSoundsWrong)
{
    ASSERT_TRUE(RunsWithAudioDriver("disk"));
    DiskAudioFile disk;
    LoadedChime chime;
    UnseenForm1 form;
    kakeru::Game game(form, chime.Binding());
    game.Form1_Load();
    game.Form1_KeyDown(kakeru::kSpaceKey);

    TypeAnswer(game, game.Variables().Product);
    ASSERT_TRUE(chime.IsBound()) << chime.Errors();
    ASSERT_TRUE(disk.WaitUntilPlayed(SoundSamples("WAVE01")));
    TypeAnswer(game, (game.Variables().Product + 1) % 100);
    ASSERT_TRUE(disk.WaitUntilPlayed(SoundSamples("WAVE02")));
    chime.Unload();

    EXPECT_TRUE(HeardInTurn(disk.Heard(), SoundSamples("WAVE01"), SoundSamples("WAVE02")));
}

} // namespace
} // namespace chime_test
