/*
 * Passes each element call to the widget Form1 returns for that label or level item, converting
 * UTF-8 to QString on the way. The form is held by reference and must outlive this object.
 */
#include "form1_elements_on_widgets.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include "Form1.h"
#include "announcer.h"

namespace kakeru {

namespace {

QString FromUtf8(std::string_view text)
{
    // A string_view need not end in a null character, so its length goes along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void Form1ElementsOnWidgets::SetCaption(Label label, std::string_view text)
{
    form_.label(label)->setText(FromUtf8(text));
}

void Form1ElementsOnWidgets::SetVisible(Label label, bool visible)
{
    form_.label(label)->setVisible(visible);
}

void Form1ElementsOnWidgets::SetTimer1Interval(std::int32_t milliseconds)
{
    // Zero means off; a QTimer started with 0 would instead fire on each pass of the event loop.
    if (milliseconds == 0)
        form_.timer1()->stop();
    else
        form_.timer1()->start(milliseconds); // first tick one interval from now
}

void Form1ElementsOnWidgets::SetChecked(LevelItem item, bool checked)
{
    form_.levelItem(item)->setChecked(checked);
}

void Form1ElementsOnWidgets::Announce(std::string_view words)
{
    form_.announcer()->Announce(FromUtf8(words));
}

} // namespace kakeru
