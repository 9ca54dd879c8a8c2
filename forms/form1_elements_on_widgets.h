#pragma once
// The game's element operations, carried out on Form1's widgets.

#include "form1_elements.h"

namespace kakeru {

class Form1;

class Form1ElementsOnWidgets : public Form1Elements {
public:
    explicit Form1ElementsOnWidgets(Form1& form) : form_(form) {}

    void SetCaption(Label label, std::string_view text) override;
    void SetVisible(Label label, bool visible) override;
    void SetTimer1Interval(std::int32_t milliseconds) override;
    void SetChecked(LevelItem item, bool checked) override;
    void Announce(std::string_view words) override;

private:
    Form1& form_;
};

} // namespace kakeru
