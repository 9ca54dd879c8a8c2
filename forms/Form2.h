#pragma once
// The about box: icon, title and version line, closed by OK. A modeless
// tool window; OK, Return and Escape hide it for the next show, its close
// box destroys it. A dialog, so that screen readers announce it as one.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kakeru {

inline const QString kVersionLine = QStringLiteral("2026  Version 1.00");

class Form2 : public QDialog {
    Q_OBJECT

public:
    explicit Form2(QWidget* owner);

    /* Return and Escape end here, as OK does: the box only hides. */
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Command1_Click();

    QLabel* picture1_ = nullptr;
};

} // namespace kakeru
