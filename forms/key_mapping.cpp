#include "key_mapping.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "game.h"

namespace kakeru {

namespace {

constexpr std::uint32_t kDigitCount = 10;

constexpr std::uint32_t kWindowsSpace = 0x20;
constexpr std::uint32_t kWindowsDigit0 = 0x30;
constexpr std::uint32_t kWindowsDigit9 = 0x39;

std::uint16_t DigitKey(std::uint32_t digit)
{
    return static_cast<std::uint16_t>(kDigit0Key + digit);
}

std::uint16_t FromXkbKeycode(std::uint32_t keycode)
{
    if (keycode == kXkbSpace)
        return kSpaceKey;
    if (keycode >= kXkbDigit1 && keycode <= kXkbDigit0)
        return DigitKey((keycode - kXkbDigit1 + 1) % kDigitCount);
    return kNoGameKey;
}

std::uint16_t FromWindowsVirtualKey(std::uint32_t virtualKey)
{
    if (virtualKey == kWindowsSpace)
        return kSpaceKey;
    if (virtualKey >= kWindowsDigit0 && virtualKey <= kWindowsDigit9)
        return static_cast<std::uint16_t>(virtualKey);
    return kNoGameKey;
}

std::uint16_t FromQtKey(int key)
{
    if (key == Qt::Key_Space)
        return kSpaceKey;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return DigitKey(static_cast<std::uint32_t>(key - Qt::Key_0));
    return kNoGameKey;
}

} // namespace

std::uint16_t GameKeyCode(const KeyPress& press, NativeKeys native)
{
    // The keypad's digits carry other codes on every platform and never count.
    if (press.modifiers.testFlag(Qt::KeypadModifier))
        return kNoGameKey;
    if (native == NativeKeys::XkbKeycodes && press.nativeScanCode != 0)
        return FromXkbKeycode(press.nativeScanCode);
    if (native == NativeKeys::WindowsVirtualKeys && press.nativeVirtualKey != 0)
        return FromWindowsVirtualKey(press.nativeVirtualKey);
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
