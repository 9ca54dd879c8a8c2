#pragma once
// The element operations of Form1: the only way the game changes the screen,
// and what a screen reader is given to say about it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kakeru {

/* Form1's labels, each with the one thing it shows. Game::ShowScreen decides
   which screen shows which. */
enum class Label {
    Label1, // the question, " 3 * 7"
    Label2, // the last answer judged, "答え 21"
    Label3, // the time left in the game, "残り 25秒"
    Label4, // the title
    Label5, // the score of the game just ended, "正解数＝ 9"
    Label6, // the rating of that score
};
/* The items of the level menu, in the order of their time per question. */
enum class LevelItem { LEVEL1, LEVEL2, LEVEL3 };

inline constexpr Label kAllLabels[] = {Label::Label1, Label::Label2, Label::Label3,
                                       Label::Label4, Label::Label5, Label::Label6};
inline constexpr LevelItem kAllLevelItems[] = {LevelItem::LEVEL1, LevelItem::LEVEL2,
                                               LevelItem::LEVEL3};

/* Where an element sits in kAllLabels or kAllLevelItems, and in any table
   kept in the same order. */
constexpr std::size_t IndexOf(Label label) { return static_cast<std::size_t>(label); }
constexpr std::size_t IndexOf(LevelItem item) { return static_cast<std::size_t>(item); }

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
    /* Words for a screen reader to say, UTF-8: those given during one event
       are said together, in order, cutting off any still being said. Nothing
       is shown, and the game never waits for them. */
    virtual void Announce(std::string_view words) = 0;
};

} // namespace kakeru
