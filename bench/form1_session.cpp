/*
 * Hosts Form1 in the benchmark's own process and drives it through Qt's event loop. The
 * constructor returns once the window is exposed; from then on PostKey merely queues a press, and
 * RunUntil has to run for Form1 to receive it.
 */
#include "form1_session.h"

#include <stdexcept>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "chime_search.h"
#include "key_mapping.h"

namespace kakeru::bench {

namespace {

/* Keeps RunUntil looking at its condition while nothing else happens. */
constexpr int kHeartbeatMs = 20;

} // namespace

unsigned X11KeyCodeOf(std::uint16_t gameKeyCode)
{
    return PlatformKeyOf(&GameKey::xkbKeycode, gameKeyCode);
}

Form1Session::ProgramSetUp::ProgramSetUp()
{
    // setUp_ is declared before program_, so this is done before the windows are built.
    SetUpApplication();
}

Form1Session::Form1Session(const std::filesystem::path& chimeFolder)
    : chime_(testing::OnlyIn({chimeFolder})), program_(chime_)
{
    program_.Show();
    if (!QTest::qWaitForWindowExposed(&program_.form1()))
        throw std::runtime_error("Form1 was never exposed");
}

void Form1Session::PostKey(std::uint16_t gameKeyCode)
{
    const bool space = gameKeyCode == kSpaceKey;
    // Digits map by their distance from kDigit0Key: kDigit0Key + 7 gives Qt::Key_7.
    const int key = space ? Qt::Key_Space : Qt::Key_0 + (gameKeyCode - kDigit0Key);
    const QString text(QChar(static_cast<char16_t>(gameKeyCode)));
    // The event queue takes ownership of the event and deletes it.
    QCoreApplication::postEvent(&program_.form1(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                       X11KeyCodeOf(gameKeyCode), gameKeyCode, 0, text));
}

bool Form1Session::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QTimer heartbeat;
    heartbeat.start(kHeartbeatMs);
    QElapsedTimer elapsed;
    elapsed.start();
    // A condition that already holds returns true without handling any event.
    while (!done()) {
        if (elapsed.elapsed() > timeout.count())
            return false;
        // Sleeps until an event comes; the heartbeat bounds that sleep, so the timeout is noticed
        // even when idle.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace kakeru::bench
