#pragma once
// Random play: the events the window delivers to the game, read from any
// source of bytes, so that a seeded generator and the fuzzer play alike.

#include <cstdint>
#include <string>

#include "form1_elements.h"
#include "game.h"

namespace kakeru::stress {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint8_t NextByte() = 0;
};

enum class EventKind {
    KeyDown,
    SecondPasses, // Timer1 ticks if it runs, as the real clock would
    LevelClick,
};
inline constexpr int kEventKinds = 3;

struct Event {
    EventKind kind = EventKind::SecondPasses;
    std::uint16_t keyCode = 0;           // for KeyDown
    LevelItem level = LevelItem::LEVEL1; // for LevelClick
};

/* The next event: mostly seconds passing, Space and digits, now and then a
   level click or any key code at all. Some digits are the ones the current
   question's right answer needs, so that high scores come up too. */
Event NextEvent(ByteSource& bytes, const GameVariables& game);

/* For failure messages, e.g. "key 48" or "click LEVEL2". */
std::string Describe(const Event& event);

} // namespace kakeru::stress
