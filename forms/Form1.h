#pragma once
// The main window: the green playing surface with its six labels, the
// level and help menus, and Timer1. It passes its events on as signals and
// knows no rule of the game.

#include <cstdint>

#include <QMainWindow>
#include <QPointer>

#include "form1_elements.h"
#include "key_mapping.h"

class QAction;
class QLabel;
class QTimer;

namespace kakeru {

class Announcer;
class Form2;

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    QLabel* label(Label which) const;
    QAction* levelItem(LevelItem which) const;
    QTimer* timer1() const { return timer1_; }
    /* What a screen reader is given to say; nothing on the screen. */
    Announcer* announcer() const { return announcer_; }
    /* The about box while it exists, shown or hidden; null before the
       first Ver click and after its close box. */
    Form2* form2() const;

signals:
    /* Once, before the window first appears. */
    void Load();
    void KeyDown(std::uint16_t keyCode);
    void Timer1_Timer();
    void LevelClick(kakeru::LevelItem item);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLabels(QWidget* client);
    void BuildMenus();
    void Ver_Click();

    QLabel* labels_[std::size(kAllLabels)] = {};
    QAction* levelItems_[std::size(kAllLevelItems)] = {};
    QTimer* timer1_ = nullptr;
    Announcer* announcer_ = nullptr;
    QPointer<Form2> form2_;
    bool loaded_ = false;
    NativeKeys nativeKeys_ = NativeKeys::Unknown;
};

} // namespace kakeru
