#pragma once
// The about box: icon, title and version line, closed by OK. A modeless
// tool window; OK hides it for the next show, its close box destroys it.

#include <QWidget>

class QLabel;
class QPushButton;

namespace kakeru {

inline const QString kVersionLine = QStringLiteral("2026  Version 1.00");

class Form2 : public QWidget {
    Q_OBJECT

public:
    explicit Form2(QWidget* owner);

private:
    void Command1_Click();
};

} // namespace kakeru
