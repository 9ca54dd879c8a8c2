#pragma once
// Stand-ins for where nobody looks or listens: a game played against them
// is seen only through its variables, or heard through another port.

#include "form1_elements.h"
#include "sound_port.h"

namespace kakeru::testing {

class NullScreen : public Form1Elements {
public:
    void SetCaption(Label, std::string_view) override {}
    void SetVisible(Label, bool) override {}
    void SetTimer1Interval(std::int32_t) override {}
    void SetChecked(LevelItem, bool) override {}
    void Announce(std::string_view) override {}
};

class SilentSound : public SoundPort {
public:
    void P_PlayWave(std::int32_t) override {}
};

} // namespace kakeru::testing
