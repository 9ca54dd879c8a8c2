#pragma once
// Stand-ins for the window and the sound library: they keep what the player
// would see and hear, a log of every operation on the screen in the order it
// came, and the words a screen reader was given to say.

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "form1_elements.h"
#include "sound_port.h"

namespace kakeru::testing {

inline const char* NameOf(Label label)
{
    static constexpr const char* kNames[] = {"Label1", "Label2", "Label3",
                                             "Label4", "Label5", "Label6"};
    return kNames[IndexOf(label)];
}

inline const char* NameOf(LevelItem item)
{
    static constexpr const char* kNames[] = {"LEVEL1", "LEVEL2", "LEVEL3"};
    return kNames[IndexOf(item)];
}

class FakeForm1 : public Form1Elements {
public:
    void SetCaption(Label label, std::string_view text) override
    {
        captions[IndexOf(label)] = std::string(text);
        log.push_back(std::string("caption ") + NameOf(label) + " " + std::string(text));
    }
    void SetVisible(Label label, bool visible) override
    {
        visibles[IndexOf(label)] = visible;
        log.push_back(std::string(visible ? "show " : "hide ") + NameOf(label));
    }
    void SetTimer1Interval(std::int32_t milliseconds) override
    {
        timerInterval = milliseconds;
        log.push_back("timer " + std::to_string(milliseconds));
    }
    void SetChecked(LevelItem item, bool checked) override
    {
        checks[IndexOf(item)] = checked;
        log.push_back(std::string(checked ? "check " : "uncheck ") + NameOf(item));
    }
    void Announce(std::string_view words) override { spoken.emplace_back(words); }

    const std::string& Caption(Label label) const { return captions[IndexOf(label)]; }
    bool Visible(Label label) const { return visibles[IndexOf(label)]; }
    bool Checked(LevelItem item) const { return checks[IndexOf(item)]; }
    bool TimerRunning() const { return timerInterval != 0; }

    /* The labels shown, in order, e.g. "Label1 Label2 Label3". */
    std::string VisibleLabels() const
    {
        std::string shown;
        for (Label label : kAllLabels)
            if (Visible(label))
                shown += (shown.empty() ? "" : " ") + std::string(NameOf(label));
        return shown;
    }

    std::array<std::string, std::size(kAllLabels)> captions{};
    std::array<bool, std::size(kAllLabels)> visibles{};
    std::array<bool, std::size(kAllLevelItems)> checks{};
    std::int32_t timerInterval = 0;
    std::vector<std::string> log;
    std::vector<std::string> spoken;
};

class FakeSound : public SoundPort {
public:
    void P_PlayWave(std::int32_t n) override
    {
        played.push_back(n);
        if (log)
            log->push_back("sound " + std::to_string(n));
    }
    std::vector<std::int32_t> played;
    /* Where sounds join the screen's operations, when set, to show their order. */
    std::vector<std::string>* log = nullptr;
};

} // namespace kakeru::testing
