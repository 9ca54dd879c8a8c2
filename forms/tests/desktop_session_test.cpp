// Whether KAKERU sees a desktop session to open its window on, and the
// toolkit's messages held back while it connects.

#include <QTest>
#include <cstdlib>

#include "desktop_session.h"

namespace {

// Global because a Qt message handler is a plain function and can carry no state of its own.
QStringList recorded;

// Keeps the category with the text, so a message passed on late can be seen to have kept its
// context. Plain qWarning and qCritical use the category "default".
void Record(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    recorded << QStringLiteral("%1: %2").arg(QLatin1String(context.category), text);
}

/* Sets or, for a null value, removes a variable; puts it back at the end. */
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        // getenv points into the environment itself, so the old value is copied before setenv or
        // unsetenv changes it.
        if (const char* old = std::getenv(name))
            old_ = QByteArray(old);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Null, not empty, stands for a variable that was unset: one that was set to "" gives an array
    // that is empty but not null, and is set to "" again.
    ~ScopedVariable() { old_.isNull() ? ::unsetenv(name_) : ::setenv(name_, old_.constData(), 1); }

private:
    const char* name_;
    QByteArray old_;
};

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    void aSessionIsNamedByADisplayOrAPlatformThatNeedsNone_data();
    void aSessionIsNamedByADisplayOrAPlatformThatNeedsNone();
    void theMessageIsOneLineNamingX11AndWayland();
    void messagesWhileConnectingArePassedOnOnceTheDisplayIsReached();
};

void DesktopSessionTest::aSessionIsNamedByADisplayOrAPlatformThatNeedsNone_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("named");
    const QByteArray unset; // null: the variable is removed
    QTest::newRow("nothing") << unset << unset << unset << false;
    // Empty values name no session, just as if the variables were unset.
    QTest::newRow("empty values") << QByteArray("") << QByteArray("") << QByteArray("") << false;
    QTest::newRow("X11") << QByteArray(":0") << unset << unset << true;
    QTest::newRow("Wayland") << unset << QByteArray("wayland-0") << unset << true;
    QTest::newRow("both") << QByteArray(":1") << QByteArray("wayland-1") << unset << true;
    // Asking for a platform does not help when that platform needs a display and none is named.
    QTest::newRow("xcb asked, no display") << unset << unset << QByteArray("xcb") << false;
    QTest::newRow("wayland asked, no display") << unset << unset << QByteArray("wayland") << false;
    QTest::newRow("wayland-egl with options") << unset << unset << QByteArray("wayland-egl:x=1")
                                              << false;
    QTest::newRow("a list of display platforms") << unset << unset << QByteArray("wayland;xcb")
                                                 << false;
    QTest::newRow("offscreen") << unset << unset << QByteArray("offscreen") << true;
    QTest::newRow("vnc with options") << unset << unset << QByteArray("vnc:size=800x600") << true;
    // One entry that needs no display is enough, even in second place; the list "wayland;xcb"
    // above has none and fails.
    QTest::newRow("offscreen as fallback") << unset << unset << QByteArray("xcb;offscreen") << true;
}

void DesktopSessionTest::aSessionIsNamedByADisplayOrAPlatformThatNeedsNone()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, platform);
    QFETCH(bool, named);
    // The null check is needed because constData() of a null array is a valid pointer to "", which
    // would set the variable to empty instead of removing it.
    ScopedVariable x11("DISPLAY", display.isNull() ? nullptr : display.constData());
    ScopedVariable wayland("WAYLAND_DISPLAY",
                           waylandDisplay.isNull() ? nullptr : waylandDisplay.constData());
    ScopedVariable qpa("QT_QPA_PLATFORM", platform.isNull() ? nullptr : platform.constData());
    QCOMPARE(kakeru::DesktopSessionNamed(), named);
}

void DesktopSessionTest::theMessageIsOneLineNamingX11AndWayland()
{
    const QString message = QString::fromUtf8(kakeru::kNoDesktopSessionMessage);
    QVERIFY(message.startsWith(QLatin1String("KAKERU: ")));
    QVERIFY(message.contains(QLatin1String("desktop session (X11 or Wayland)")));
    QVERIFY(!message.contains(QLatin1Char('\n')));
    QVERIFY(kakeru::kNoDesktopSessionExitStatus != 0);
}

void DesktopSessionTest::messagesWhileConnectingArePassedOnOnceTheDisplayIsReached()
{
    recorded.clear();
    // Installed before the guard is built, so that this is the handler the held messages reach
    // when they are let go.
    const QtMessageHandler before = qInstallMessageHandler(Record);
    {
        kakeru::DesktopSessionGuard guard;
        qWarning("first");
        qCritical("second");
        // Nothing has come through yet: both messages wait in the guard.
        QCOMPARE(recorded, QStringList());
        // Reaching the display releases them in the order they were sent. From then on a message
        // goes straight through, as "after" does.
        guard.DisplayReached();
        QCOMPARE(recorded, (QStringList{QStringLiteral("default: first"),
                                        QStringLiteral("default: second")}));
        qWarning("after");
    }
    // Counted once the guard is gone: two released and one direct make 3, so its end neither
    // repeats a message nor keeps one back.
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded.last(), QStringLiteral("default: after"));
    qInstallMessageHandler(before);
}

// A core application is enough, and the test itself needs no display to run.
QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "desktop_session_test.moc"
