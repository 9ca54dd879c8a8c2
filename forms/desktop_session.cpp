#include "desktop_session.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace kakeru {

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

/* "xcb", "wayland", "wayland-egl": the platforms that open a desktop's
   display. An option after ':' does not change the platform. */
bool NeedsADisplay(const QString& platform)
{
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    return name.isEmpty() || name == QLatin1String("xcb") ||
           name.startsWith(QLatin1String("wayland"));
}

struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

struct Guarded {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};

Guarded& guarded()
{
    static Guarded state;
    return state;
}

void PassOn(QtMessageHandler handler, const HeldMessage& message)
{
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    if (handler)
        handler(message.type, context, message.text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
}

/* The toolkit's last word when no platform could be set up; it aborts after. */
bool IsNoPlatformFatal(QtMsgType type, const QString& text)
{
    return type == QtFatalMsg && text.contains(QLatin1String("platform plugin"));
}

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Guarded& state = guarded();
    std::unique_lock lock(state.mutex);
    if (IsNoPlatformFatal(type, text)) {
        // _Exit: the toolkit is half set up, and nothing of ours needs saving.
        std::fflush(stdout);
        std::_Exit(ReportNoDesktopSession());
    }
    HeldMessage message{type, context.file ? context.file : "",
                        context.function ? context.function : "",
                        context.category ? context.category : "", context.line, text};
    if (type == QtFatalMsg) {
        // Some other fault: say everything, and let the toolkit abort.
        for (const HeldMessage& earlier : state.held)
            PassOn(state.previous, earlier);
        state.held.clear();
        lock.unlock();
        PassOn(state.previous, message);
        return;
    }
    state.held.push_back(std::move(message));
}

} // namespace

bool DesktopSessionNamed()
{
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    // A Windows session always has its desktop, and names no display; a
    // page is a desktop of its own, its browser tab.
    return true;
#endif
    if (Named("DISPLAY") || Named("WAYLAND_DISPLAY"))
        return true;
    // A list such as "wayland;xcb" is tried in order; one that needs no
    // display is enough.
    const QStringList platforms =
        qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& platform : platforms)
        if (!NeedsADisplay(platform))
            return true;
    return false;
}

int ReportNoDesktopSession()
{
    std::fprintf(stderr, "%s\n", kNoDesktopSessionMessage);
    return kNoDesktopSessionExitStatus;
}

DesktopSessionGuard::DesktopSessionGuard()
{
    Guarded& state = guarded();
    std::lock_guard lock(state.mutex);
    state.held.clear();
    state.previous = qInstallMessageHandler(HoldOrEnd);
    previous_ = state.previous;
    guarding_ = true;
}

void DesktopSessionGuard::DisplayReached()
{
    if (!guarding_)
        return;
    guarding_ = false;
    qInstallMessageHandler(previous_);
    Guarded& state = guarded();
    std::vector<HeldMessage> held;
    {
        std::lock_guard lock(state.mutex);
        held.swap(state.held);
    }
    for (const HeldMessage& message : held)
        PassOn(previous_, message);
}

} // namespace kakeru
