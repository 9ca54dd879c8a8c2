#pragma once
// Words for a screen reader, with nothing to see: a widget of no size whose
// accessible role is a notification and whose name is the words. Each
// announcement shows it to the accessibility bus again, and screen readers
// (orca among them) say a notification as it is shown; they pass over name
// changes of plain labels, and this toolkit has no announcement event. On
// Windows, where the toolkit passes no such show on to UI Automation, the
// words also go to it as a notification (windows_notification.h). On the
// web the words go to the page's ARIA live region instead.

#include <QString>
#include <QWidget>

namespace kakeru {

class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    /* Says the words once the event at hand has been handled, without
       waiting for anything. Words given during one event are said as one
       announcement, in order: a screen reader keeps only the last of two
       shows of one object that come together. Before the window has first
       been active they wait for it, since a screen reader passes over a
       window it has not met yet. */
    void Announce(const QString& words);
    /* The words said last, or about to be. */
    QString Words() const { return words_; }

signals:
    /* Each time the words go to the accessibility bus, whether or not a
       screen reader listens there. */
    void Shown(const QString& words);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndOfEvent();
    void ShowToScreenReaders();

    QString words_;
    bool joining_ = false;
    bool windowMet_ = false;
    bool pending_ = false;
};

} // namespace kakeru
