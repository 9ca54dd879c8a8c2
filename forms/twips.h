#pragma once
// The windows are laid out in twips, as their designer drew them; at
// 96 dots per inch 15 twips make one logical pixel, and Qt scales logical
// pixels on screens of higher density.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kakeru {

inline constexpr int kTwipsPerPixel = 15;

constexpr int Pixels(int twips) { return twips / kTwipsPerPixel; }

constexpr QPoint TwipsPoint(int left, int top) { return {Pixels(left), Pixels(top)}; }
constexpr QSize TwipsSize(int width, int height) { return {Pixels(width), Pixels(height)}; }
constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return {TwipsPoint(left, top), TwipsSize(width, height)};
}

} // namespace kakeru
