/*
 * Gathers words while one event is handled, then raises a single accessibility show from a queued
 * call. Announce opens a batch in words_, EndOfEvent closes it and either speaks it or parks it
 * through pending_, and the event filter releases a parked batch when the window is first
 * activated. The accessible object made by the factory reads its name back from words_, so words_
 * must be complete before the show is raised.
 */
#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#ifdef _WIN32
#include "windows_notification.h"
#endif
#ifdef Q_OS_WASM
#include <emscripten.h>
#endif

namespace kakeru {

namespace {

#ifdef Q_OS_WASM
/* On the web the page's live region is what a screen reader watches
   (index.html). Each announcement is a new paragraph in it, so that the
   same words twice are said twice. */
EM_JS(void, SayInTheLiveRegion, (const char* words), {
    const region = document.getElementById("announcer");
    if (!region)
        return;
    const paragraph = document.createElement("p");
    paragraph.textContent = UTF8ToString(words);
    region.replaceChildren(paragraph);
});
#endif

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Announcer*>(widget())->Words();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object)
{
    // Qt also asks with the names of base classes; nullptr leaves the object to the other
    // factories.
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleAnnouncer(static_cast<Announcer*>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    // The static makes the first announcer register the factory for the whole process; later ones
    // skip it.
    static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
    (void)installed;
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    window()->installEventFilter(this);
}

void Announcer::Announce(const QString& words)
{
    if (joining_) {
        // "A" then "B" in one event become "A。 B", carried by the call already queued for "A".
        words_ += QStringLiteral("。 ") + words;
        return;
    }
    words_ = words;
    joining_ = true;
    QMetaObject::invokeMethod(this, &Announcer::EndOfEvent, Qt::QueuedConnection);
}

void Announcer::EndOfEvent()
{
    joining_ = false;
    // Until the first activation a later batch replaces words_, so the newest waiting batch is the
    // one spoken.
    pending_ = !windowMet_;
    if (!pending_)
        ShowToScreenReaders();
}

bool Announcer::eventFilter(QObject* watched, QEvent* event)
{
    // If activation comes while a batch is still open, pending_ is false and EndOfEvent speaks it,
    // so nothing is said twice.
    if (watched == window() && event->type() == QEvent::WindowActivate && !windowMet_) {
        windowMet_ = true;
        if (pending_) {
            pending_ = false;
            ShowToScreenReaders();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Announcer::ShowToScreenReaders()
{
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#ifdef _WIN32
    NotifyWindowsScreenReaders(window(), words_);
#endif
#ifdef Q_OS_WASM
    SayInTheLiveRegion(words_.toUtf8().constData());
#endif
    emit Shown(words_);
}

} // namespace kakeru
