#pragma once
// Words for a screen reader on Windows (NVDA, Narrator): a UI Automation
// notification raised on the window's element. Qt 6.4 hands none of the
// announcer's events on to UI Automation.

#include <QString>

class QWidget;

namespace kakeru {

/* Raises the words as a notification of the window, where the system has
   notifications (Windows 10 1709 and later), and does nothing elsewhere.
   A newer notification replaces one not yet said. */
void NotifyWindowsScreenReaders(QWidget* window, const QString& words);

} // namespace kakeru
