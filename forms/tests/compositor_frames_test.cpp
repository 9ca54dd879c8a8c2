// When KAKERU leaves its window's frame to a Wayland compositor, and so keeps
// Qt's EGL integration unloaded: only where Qt may open on Wayland and the
// user has chosen nothing about its buffers or frames.

#include <QTest>

#include <map>
#include <string>

#include "compositor_frames.h"

namespace {

using Variables = std::map<std::string, std::string>;

bool Leaves(const Variables& variables)
{
    return kakeru::FramesAreOursToLeave([&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

} // namespace

Q_DECLARE_METATYPE(Variables)

class CompositorFramesTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreLeftOnlyWhereNothingElseWasChosen_data();
    void framesAreLeftOnlyWhereNothingElseWasChosen();
};

void CompositorFramesTest::framesAreLeftOnlyWhereNothingElseWasChosen_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<bool>("leaves");
    const Variables wayland{{"WAYLAND_DISPLAY", "wayland-0"}};
    const auto with = [&](const char* name, const char* value) {
        Variables variables = wayland;
        variables[name] = value;
        return variables;
    };
    QTest::newRow("a Wayland desktop") << wayland << true;
    QTest::newRow("X11 only") << Variables{{"DISPLAY", ":0"}} << false;
    QTest::newRow("a connection handed over") << with("WAYLAND_SOCKET", "3") << false;
    QTest::newRow("empty WAYLAND_DISPLAY") << Variables{{"WAYLAND_DISPLAY", ""}} << false;
    QTest::newRow("wayland asked for") << with("QT_QPA_PLATFORM", "wayland") << true;
    QTest::newRow("wayland first of two") << with("QT_QPA_PLATFORM", "wayland;xcb") << true;
    QTest::newRow("wayland with an option") << with("QT_QPA_PLATFORM", "wayland:option") << true;
    QTest::newRow("empty platform") << with("QT_QPA_PLATFORM", "") << true;
    QTest::newRow("wayland-egl asked for") << with("QT_QPA_PLATFORM", "wayland-egl") << false;
    QTest::newRow("xcb asked for") << with("QT_QPA_PLATFORM", "xcb") << false;
    QTest::newRow("xcb first of two") << with("QT_QPA_PLATFORM", "xcb;wayland") << false;
    QTest::newRow("a buffer integration chosen")
        << with("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "wayland-egl") << false;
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

QTEST_APPLESS_MAIN(CompositorFramesTest)
#include "compositor_frames_test.moc"
