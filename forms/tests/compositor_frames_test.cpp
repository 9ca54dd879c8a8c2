// When KAKERU leaves its window's frame to a Wayland compositor, and so keeps
// Qt's EGL integration unloaded: only where Qt may open on Wayland, the user
// has chosen nothing about its buffers or frames, and the compositor offers to
// draw them.

#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wayland-server-core.h>

#include "compositor_frames.h"

namespace {

using Variables = std::map<std::string, std::string>;

// Asks the question of a map instead of the real environment. A missing name gives null and an
// entry with an empty value gives "", as getenv would, so the rows can tell the two apart. The
// pointers handed out lead into the map, which outlives the call.
bool Leaves(const Variables& variables)
{
    return kakeru::MayLeaveFramesToTheCompositor([&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

/* A compositor that offers the globals named and nothing more, on a socket
   of its own in XDG_RUNTIME_DIR, answering on a thread of its own. */
class OfferingCompositor {
public:
    // The socket and all globals are in place before the thread starts, because the display is not
    // made for use from two threads at once. A client that connects later therefore meets the full
    // list at its first look.
    explicit OfferingCompositor(const std::vector<const char*>& globals) : display_(wl_display_create())
    {
        socket_ = wl_display_add_socket_auto(display_);
        for (const char* name : globals) {
            // The display keeps the address of the interface, not a copy. A deque leaves its
            // elements where they are as it grows at the end; a vector would move them and leave
            // the earlier globals pointing at freed memory.
            interfaces_.push_back(wl_interface{name, 1, 0, nullptr, 0, nullptr});
            wl_global_create(display_, &interfaces_.back(), 1, nullptr, NoBind);
        }
        thread_ = std::thread(wl_display_run, display_);
    }
    OfferingCompositor(const OfferingCompositor&) = delete;
    OfferingCompositor& operator=(const OfferingCompositor&) = delete;
    // The order matters: terminating makes the loop return, joining waits until it has, and only
    // then is the display destroyed that the loop was running on.
    ~OfferingCompositor()
    {
        wl_display_terminate(display_);
        thread_.join();
        wl_display_destroy(display_);
    }

    const char* socket() const { return socket_; }

private:
    // Called if a client binds a global. It creates no resource, since the globals are here to be
    // listed and not used.
    static void NoBind(wl_client*, void*, std::uint32_t, std::uint32_t) {}

    wl_display* display_;
    const char* socket_ = nullptr;
    std::deque<wl_interface> interfaces_; // where the globals point
    std::thread thread_;
};

/* The environment of a test, put back as it was when it ends. */
class EnvironmentFor {
public:
    // Here an empty value asks for the variable to be removed, not to be set to nothing. Each old
    // value is saved before its variable is touched.
    explicit EnvironmentFor(const Variables& variables)
    {
        for (const auto& [name, value] : variables) {
            saved_[name] = qgetenv(name.c_str());
            // qgetenv gives an empty array both for an unset variable and for an empty one, so
            // whether it was set is kept apart.
            wasSet_[name] = qEnvironmentVariableIsSet(name.c_str());
            if (value.empty())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value.c_str());
        }
    }
    ~EnvironmentFor()
    {
        for (const auto& [name, value] : saved_) {
            if (wasSet_[name])
                qputenv(name.c_str(), value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, QByteArray> saved_;
    std::map<std::string, bool> wasSet_;
};

} // namespace

// QTest carries its column values in QVariant, which must know these types. The alias is needed as
// well: the comma in the map's own type would split the macro's argument in two.
Q_DECLARE_METATYPE(Variables)
Q_DECLARE_METATYPE(std::vector<const char*>)

class CompositorFramesTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreLeftOnlyWhereNothingElseWasChosen_data();
    void framesAreLeftOnlyWhereNothingElseWasChosen();
    void framesAreLeftOnlyToACompositorThatOffersToDrawThem_data();
    void framesAreLeftOnlyToACompositorThatOffersToDrawThem();
};

void CompositorFramesTest::framesAreLeftOnlyWhereNothingElseWasChosen_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<bool>("leaves");
    const Variables wayland{{"WAYLAND_DISPLAY", "wayland-0"}};
    // Each such row is the accepted Wayland desktop with one variable more, so a row that expects
    // false can owe it to that variable alone.
    const auto with = [&](const char* name, const char* value) {
        Variables variables = wayland;
        variables[name] = value;
        return variables;
    };
    QTest::newRow("a Wayland desktop") << wayland << true;
    QTest::newRow("X11 only") << Variables{{"DISPLAY", ":0"}} << false;
    // libwayland reads WAYLAND_SOCKET as the number of a descriptor that is already connected.
    // WAYLAND_DISPLAY is set here too and does not outweigh it.
    QTest::newRow("a connection handed over") << with("WAYLAND_SOCKET", "3") << false;
    QTest::newRow("empty WAYLAND_DISPLAY") << Variables{{"WAYLAND_DISPLAY", ""}} << false;
    QTest::newRow("wayland asked for") << with("QT_QPA_PLATFORM", "wayland") << true;
    // The first entry of the list decides: "wayland;xcb" is accepted and "xcb;wayland" further
    // down is not. In the next row the part after the colon makes no difference.
    QTest::newRow("wayland first of two") << with("QT_QPA_PLATFORM", "wayland;xcb") << true;
    QTest::newRow("wayland with an option") << with("QT_QPA_PLATFORM", "wayland:option") << true;
    QTest::newRow("empty platform") << with("QT_QPA_PLATFORM", "") << true;
    QTest::newRow("wayland-egl asked for") << with("QT_QPA_PLATFORM", "wayland-egl") << false;
    QTest::newRow("xcb asked for") << with("QT_QPA_PLATFORM", "xcb") << false;
    QTest::newRow("xcb first of two") << with("QT_QPA_PLATFORM", "xcb;wayland") << false;
    QTest::newRow("a buffer integration chosen")
        << with("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "wayland-egl") << false;
    // Any value counts as the user's choice, even "0", which asks for the frames; what the value
    // says is not weighed.
    QTest::newRow("Qt's frames asked for") << with("QT_WAYLAND_DISABLE_WINDOWDECORATION", "0") << false;
    QTest::newRow("Qt's frames left out already")
        << with("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1") << false;
    QTest::newRow("a frame plugin chosen") << with("QT_WAYLAND_DECORATION", "bradient") << false;
    QTest::newRow("an empty choice is none") << with("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "") << true;
}

void CompositorFramesTest::framesAreLeftOnlyWhereNothingElseWasChosen()
{
    QFETCH(Variables, variables);
    QFETCH(bool, leaves);
    QCOMPARE(Leaves(variables), leaves);
}

void CompositorFramesTest::framesAreLeftOnlyToACompositorThatOffersToDrawThem_data()
{
    QTest::addColumn<std::vector<const char*>>("globals");
    QTest::addColumn<bool>("leaves");
    const std::vector<const char*> everyCompositor = {"wl_compositor", "wl_shm", "wl_seat", "xdg_wm_base"};
    std::vector<const char*> drawingFrames = everyCompositor;
    drawingFrames.push_back("zxdg_decoration_manager_v1");
    QTest::newRow("sway or KDE: xdg-decoration") << drawingFrames << true;
    QTest::newRow("weston or GNOME: no xdg-decoration") << everyCompositor << false;
    // The name has to be the very one of the xdg-decoration manager; another protocol for the same
    // purpose does not count.
    QTest::newRow("only a manager of another name")
        << std::vector<const char*>{"wl_compositor", "org_kde_kwin_server_decoration_manager"} << false;
}

void CompositorFramesTest::framesAreLeftOnlyToACompositorThatOffersToDrawThem()
{
    QFETCH(std::vector<const char*>, globals);
    QFETCH(bool, leaves);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // Comes before the compositor, whose socket is created in XDG_RUNTIME_DIR. The empty values
    // remove whatever the tester's own session has chosen. Naming
    // QT_WAYLAND_DISABLE_WINDOWDECORATION here also means that the value set by the call below is
    // undone at the end.
    const EnvironmentFor cleared(Variables{{"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                                           {"QT_QPA_PLATFORM", ""},
                                           {"WAYLAND_SOCKET", ""},
                                           {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", ""},
                                           {"QT_WAYLAND_DISABLE_WINDOWDECORATION", ""},
                                           {"QT_WAYLAND_DECORATION", ""}});
    OfferingCompositor compositor(globals);
    QVERIFY(compositor.socket());
    // The socket's name is known only once the compositor has chosen it, hence a second object.
    // Being built last, it is undone first, before the compositor goes.
    const EnvironmentFor onIt(Variables{{"WAYLAND_DISPLAY", compositor.socket()}});
    kakeru::LeaveWindowFramesToTheCompositor();
    // A variable left unset reads as an empty array, which is what a refusal must leave behind.
    QCOMPARE(qgetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), leaves ? QByteArray("1") : QByteArray());
}

// No application object is built: main() too calls this function before its QApplication exists.
QTEST_APPLESS_MAIN(CompositorFramesTest)
#include "compositor_frames_test.moc"
