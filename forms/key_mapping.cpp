/*
 * Turns a toolkit key event into the game's key code in two steps. KeyPressOf copies the key,
 * modifiers and native codes out of the event, and GameKeyCode looks them up by the native code
 * the running platform delivers, or by Qt's key where there is none.
 */
#include "key_mapping.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace kakeru {

namespace {

std::uint16_t FromQtKey(int key)
{
    if (key == Qt::Key_Space)
        return kSpaceKey;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return DigitGameKey(key - Qt::Key_0);
    return kNoGameKey;
}

} // namespace

std::uint16_t GameKeyCode(const KeyPress& press, NativeKeys native)
{
    // The keypad's digits carry other codes on every platform and never count.
    if (press.modifiers.testFlag(Qt::KeypadModifier))
        return kNoGameKey;
    // A zero code means the event carried none, and the press falls back to Qt's key; with a
    // nonzero one the table's answer is final.
    if (native == NativeKeys::XkbKeycodes && press.nativeScanCode != 0)
        return GameKeyOf(&GameKey::xkbKeycode, press.nativeScanCode);
    if (native == NativeKeys::WindowsVirtualKeys && press.nativeVirtualKey != 0)
        return GameKeyOf(&GameKey::windowsVirtualKey, press.nativeVirtualKey);
    return FromQtKey(press.key);
}

KeyPress KeyPressOf(const QKeyEvent& event)
{
    return {event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey()};
}

NativeKeys NativeKeysOfThisPlatform()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return NativeKeys::XkbKeycodes;
    if (platform == QLatin1String("windows"))
        return NativeKeys::WindowsVirtualKeys;
    return NativeKeys::Unknown;
}

} // namespace kakeru
