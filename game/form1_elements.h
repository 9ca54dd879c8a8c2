#pragma once
// The element operations of Form1: the only way the game changes the screen,
// and what a screen reader is given to say about it.

#include <cstdint>
#include <string_view>

namespace kakeru {

enum class Label { Label1, Label2, Label3, Label4, Label5, Label6 };
enum class LevelItem { LEVEL1, LEVEL2, LEVEL3 };

inline constexpr Label kAllLabels[] = {Label::Label1, Label::Label2, Label::Label3,
                                       Label::Label4, Label::Label5, Label::Label6};
inline constexpr LevelItem kAllLevelItems[] = {LevelItem::LEVEL1, LevelItem::LEVEL2,
                                               LevelItem::LEVEL3};

class Form1Elements {
public:
    virtual ~Form1Elements() = default;

    /* Replaces the whole caption; text is UTF-8. */
    virtual void SetCaption(Label label, std::string_view text) = 0;
    /* A hidden label keeps its caption. */
    virtual void SetVisible(Label label, bool visible) = 0;
    /* 0 stops Timer1; any other value starts it, first tick one interval later. */
    virtual void SetTimer1Interval(std::int32_t milliseconds) = 0;
    virtual void SetChecked(LevelItem item, bool checked) = 0;
    /* Words for a screen reader to say now, in place of any it is still
       saying; UTF-8. Nothing is shown, and the game never waits for them. */
    virtual void Announce(std::string_view words) = 0;
};

} // namespace kakeru
