#include "event_stream.h"

#include "answer_keys.h"
#include "fake_form1.h"

namespace kakeru::stress {

namespace {

/* Shares of the 256 values of the first byte of an event. What is left
   after the last share goes to key codes drawn from the whole 16-bit range. */
constexpr int kSecondShare = 96;
constexpr int kRightDigitShare = 56;
constexpr int kAnyDigitShare = 32;
constexpr int kSpaceShare = 24;
constexpr int kLevelShare = 8;

constexpr int kDigits = 10;
constexpr int kLevels = 3;
constexpr int kBitsPerByte = 8;

Event Key(std::uint16_t keyCode)
{
    return Event{EventKind::KeyDown, keyCode, LevelItem::LEVEL1};
}

/* The digit a player who knows the answer types next: tens, then ones. */
std::uint16_t RightDigitKey(const GameVariables& game)
{
    const bool tensTyped = game.FirstKey != 0;
    return testing::AnswerKeys(game.Product)[tensTyped ? 1 : 0];
}

} // namespace

Event NextEvent(ByteSource& bytes, const GameVariables& game)
{
    int left = bytes.NextByte();
    auto fallsIn = [&left](int share) {
        left -= share;
        return left < 0;
    };
    if (fallsIn(kSecondShare))
        return Event{};
    if (fallsIn(kRightDigitShare))
        return Key(RightDigitKey(game));
    if (fallsIn(kAnyDigitShare))
        return Key(testing::DigitKey(bytes.NextByte() % kDigits));
    if (fallsIn(kSpaceShare))
        return Key(kSpaceKey);
    if (fallsIn(kLevelShare))
        return Event{EventKind::LevelClick, 0, kAllLevelItems[bytes.NextByte() % kLevels]};
    const int high = bytes.NextByte();
    return Key(static_cast<std::uint16_t>(high << kBitsPerByte | bytes.NextByte()));
}

std::string Describe(const Event& event)
{
    switch (event.kind) {
    case EventKind::KeyDown: return "key " + std::to_string(event.keyCode);
    case EventKind::SecondPasses: return "a second passes";
    case EventKind::LevelClick: return std::string("click ") + testing::NameOf(event.level);
    }
    return "?";
}

} // namespace kakeru::stress
