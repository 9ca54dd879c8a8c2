// Key presses as X11/Wayland and the offscreen platform report them, and
// the key code the game must get for each.

#include <QKeyEvent>
#include <QTest>

#include "key_mapping.h"

using kakeru::GameKeyCode;
using kakeru::KeyPressOf;
using kakeru::NativeKeys;

// Lets the data table store and fetch this type; the macro has to stand outside every namespace.
Q_DECLARE_METATYPE(NativeKeys)

namespace {

constexpr int kNoGameKey = kakeru::kNoGameKey;
constexpr int kSpace = 32;
// The character codes of 0 to 9, so Digit(5) is 53. On Windows a main-row digit key's virtual code
// is the same number.
constexpr int Digit(int d) { return 48 + d; }

} // namespace

class KeyMappingTest : public QObject {
    Q_OBJECT

private slots:
    void mapsKeyPresses_data();
    void mapsKeyPresses();
};

void KeyMappingTest::mapsKeyPresses_data()
{
    // Each row must give its values in the order and with the types of these columns, as QTest
    // checks the types at run time. That is why the rows cast Qt keys to int, wrap single
    // modifiers in Qt::KeyboardModifiers and mark the codes with u.
    QTest::addColumn<NativeKeys>("native");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("virtualKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    const auto x11 = NativeKeys::XkbKeycodes;
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto keypad = Qt::KeypadModifier;
    // X keysyms as Qt reports them; the native scan code is the X keycode.
    QTest::newRow("US 1") << x11 << int(Qt::Key_1) << Qt::KeyboardModifiers(none) << 10u << 0x31u << "1" << Digit(1);
    // The keycodes of the main row run from 10 for 1 to 18 for 9, then 19 for 0, so subtracting 9
    // from 14 gives digit 5.
    QTest::newRow("US 9") << x11 << int(Qt::Key_9) << Qt::KeyboardModifiers(none) << 18u << 0x39u << "9" << Digit(9);
    QTest::newRow("US 0") << x11 << int(Qt::Key_0) << Qt::KeyboardModifiers(none) << 19u << 0x30u << "0" << Digit(0);
    // Qt's key is now the exclamation mark, yet keycode 10 is the one from US 1: the key's place
    // decides, not the character typed.
    QTest::newRow("US Shift+1 is !") << x11 << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(shift) << 10u << 0x21u << "!" << Digit(1);
    QTest::newRow("US Shift+5 is %") << x11 << int(Qt::Key_Percent) << Qt::KeyboardModifiers(shift) << 14u << 0x25u << "%" << Digit(5);
    QTest::newRow("US Shift+0 is )") << x11 << int(Qt::Key_ParenRight) << Qt::KeyboardModifiers(shift) << 19u << 0x29u << ")" << Digit(0);
    // Ctrl turns the text into a control character, so a mapping that read the text would miss
    // this digit.
    QTest::newRow("Ctrl+5") << x11 << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::ControlModifier) << 14u << 0x35u << "\x1d" << Digit(5);
    QTest::newRow("AZERTY & is 1") << x11 << int(Qt::Key_Ampersand) << Qt::KeyboardModifiers(none) << 10u << 0x26u << "&" << Digit(1);
    // 0xC9 is the capital É, as Qt numbers letters by their upper case, while the keysym 0xE9 is
    // the small one.
    QTest::newRow("AZERTY é is 2") << x11 << 0xC9 << Qt::KeyboardModifiers(none) << 11u << 0xE9u << "é" << Digit(2);
    QTest::newRow("AZERTY ( is 5") << x11 << int(Qt::Key_ParenLeft) << Qt::KeyboardModifiers(none) << 14u << 0x28u << "(" << Digit(5);
    QTest::newRow("AZERTY à is 0") << x11 << 0xC0 << Qt::KeyboardModifiers(none) << 19u << 0xE0u << "à" << Digit(0);
    QTest::newRow("AZERTY Shift+é is 2") << x11 << int(Qt::Key_2) << Qt::KeyboardModifiers(shift) << 11u << 0x32u << "2" << Digit(2);
    QTest::newRow("Space") << x11 << int(Qt::Key_Space) << Qt::KeyboardModifiers(none) << 65u << 0x20u << " " << kSpace;
    QTest::newRow("Shift+Space") << x11 << int(Qt::Key_Space) << Qt::KeyboardModifiers(shift) << 65u << 0x20u << " " << kSpace;
    QTest::newRow("letter A") << x11 << int(Qt::Key_A) << Qt::KeyboardModifiers(none) << 38u << 0x61u << "a" << kNoGameKey;
    QTest::newRow("Return") << x11 << int(Qt::Key_Return) << Qt::KeyboardModifiers(none) << 36u << 0xff0du << "\r" << kNoGameKey;
    // Qt's key and text equal those of the main row's 5; keycode 84 and the keypad modifier set
    // this key apart.
    QTest::newRow("keypad 5 NumLock on") << x11 << int(Qt::Key_5) << Qt::KeyboardModifiers(keypad) << 84u << 0xffb5u << "5" << kNoGameKey;
    QTest::newRow("keypad 0 NumLock on") << x11 << int(Qt::Key_0) << Qt::KeyboardModifiers(keypad) << 90u << 0xffb0u << "0" << kNoGameKey;
    QTest::newRow("keypad 1 NumLock on") << x11 << int(Qt::Key_1) << Qt::KeyboardModifiers(keypad) << 87u << 0xffb1u << "1" << kNoGameKey;
    // With NumLock off the same keycodes come with other Qt keys, and the result must not change.
    QTest::newRow("keypad 5 NumLock off") << x11 << int(Qt::Key_Clear) << Qt::KeyboardModifiers(keypad) << 84u << 0xff9du << "" << kNoGameKey;
    QTest::newRow("keypad 0 NumLock off") << x11 << int(Qt::Key_Insert) << Qt::KeyboardModifiers(keypad) << 90u << 0xff9eu << "" << kNoGameKey;
    QTest::newRow("keypad 9 NumLock off") << x11 << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(keypad) << 81u << 0xff9au << "" << kNoGameKey;

    // Windows: virtual-key codes are the same on every layout.
    const auto windows = NativeKeys::WindowsVirtualKeys;
    // Here the virtual key decides: 0x35 is 53, already Digit(5), while scan code 6 doesn't fit
    // the X numbering.
    QTest::newRow("Windows Shift+5") << windows << int(Qt::Key_Percent) << Qt::KeyboardModifiers(shift) << 6u << 0x35u << "%" << Digit(5);
    QTest::newRow("Windows AZERTY é") << windows << 0xC9 << Qt::KeyboardModifiers(none) << 3u << 0x32u << "é" << Digit(2);
    QTest::newRow("Windows keypad 5") << windows << int(Qt::Key_5) << Qt::KeyboardModifiers(keypad) << 76u << 0x65u << "5" << kNoGameKey;
    QTest::newRow("Windows Space") << windows << int(Qt::Key_Space) << Qt::KeyboardModifiers(none) << 57u << 0x20u << " " << kSpace;

    // No native codes (QTest, offscreen): Qt's key code decides.
    const auto unknown = NativeKeys::Unknown;
    QTest::newRow("no native 7") << unknown << int(Qt::Key_7) << Qt::KeyboardModifiers(none) << 0u << 0u << "7" << Digit(7);
    QTest::newRow("no native Shift+7") << unknown << int(Qt::Key_7) << Qt::KeyboardModifiers(shift) << 0u << 0u << "7" << Digit(7);
    QTest::newRow("no native Space") << unknown << int(Qt::Key_Space) << Qt::KeyboardModifiers(none) << 0u << 0u << " " << kSpace;
    // Differs from the first row of this group by the keypad modifier alone, so that flag has to
    // be looked at.
    QTest::newRow("no native keypad 7") << unknown << int(Qt::Key_7) << Qt::KeyboardModifiers(keypad) << 0u << 0u << "7" << kNoGameKey;
    QTest::newRow("no native letter") << unknown << int(Qt::Key_Q) << Qt::KeyboardModifiers(none) << 0u << 0u << "q" << kNoGameKey;
    // A scan code of 0 falls back to Qt's key even where X keycodes are expected.
    QTest::newRow("X11 without native code") << x11 << int(Qt::Key_3) << Qt::KeyboardModifiers(none) << 0u << 0u << "3" << Digit(3);
}

void KeyMappingTest::mapsKeyPresses()
{
    QFETCH(NativeKeys, native);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, virtualKey);
    QFETCH(QString, text);
    QFETCH(int, expected);

    const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, virtualKey, 0, text);
    QCOMPARE(int(GameKeyCode(KeyPressOf(event), native)), expected);
}

// No window is needed, as the events are built by hand and never sent.
QTEST_GUILESS_MAIN(KeyMappingTest)
#include "key_mapping_test.moc"
