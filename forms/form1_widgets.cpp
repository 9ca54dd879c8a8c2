/*
 * Applies caption, visibility, timer and check changes directly to the widgets that Form1 looks up
 * by label or item.
 */
#include "form1_widgets.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include "Form1.h"

namespace kakeru {

void Form1Widgets::SetCaption(Label label, std::string_view text)
{
    QLabel* widget = form_.label(label);
    widget->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void Form1Widgets::SetVisible(Label label, bool visible)
{
    form_.label(label)->setVisible(visible);
}

void Form1Widgets::SetTimer1Interval(std::int32_t milliseconds)
{
    // Zero has to be caught here, since QTimer accepts it as a valid interval. Any other value
    // restarts a running timer from the beginning.
    if (milliseconds == 0)
        form_.timer1()->stop();
    else
        form_.timer1()->start(milliseconds); // first tick one interval from now
}

void Form1Widgets::SetChecked(LevelItem item, bool checked)
{
    form_.levelItem(item)->setChecked(checked);
}

} // namespace kakeru
