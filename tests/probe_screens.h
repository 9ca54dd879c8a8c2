#pragma once
// The screens KAKERU must show, for the probe's commands of the same names.
// Each needs the QApplication, set up as KAKERU sets up its own, and returns
// the probe's exit code.

#include <QImage>
#include <QString>

namespace probe {

/* A screenshot of the X window `window` (its id, as text). */
QImage GrabWindow(const QString& window);
/* Whether the window's client area shows `screen` exactly. */
int Shows(const QString& window, const QString& screen);
/* The same for a screenshot saved in `file`. */
int MatchesFile(const QString& file, const QString& screen);
/* Whether two screenshots are the same to the pixel; says where they differ. */
int Same(const QString& oneFile, const QString& otherFile);

} // namespace probe
