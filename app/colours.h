#pragma once

// Colours as the window keeps them: 24-bit values red + 256 × green +
// 65536 × blue (0x00BBGGRR), or 0x800000nn for the desktop's colour nn, which
// follows the user's colour scheme through Qt's palette. The drawing area's
// scene is a picture and takes the desktop's colours as the usual light
// scheme has them, whatever the user's scheme (InLightScheme).
//
// Constants and a mapping through a palette the caller gives: any thread; the
// window uses them on its event thread.

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace Colours {

inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kGrey = 0xC0C0C0;
inline constexpr uint32_t kOlive = 0x008080;
inline constexpr uint32_t kLightGreen = 0xC0FFC0;
inline constexpr uint32_t kDarkYellow = 0x00C0C0;
inline constexpr uint32_t kLightRed = 0xC0C0FF;

// Desktop colours by number.
inline constexpr uint32_t kButtonFace = 0x8000000F;
inline constexpr uint32_t kWindowBackground = 0x80000005;
inline constexpr uint32_t kWindowText = 0x80000008;
inline constexpr uint32_t kActiveBorder = 0x8000000A;
inline constexpr uint32_t kButtonText = 0x80000012;

inline bool IsDesktopColour(uint32_t stored)
{
    return (stored & 0x80000000u) != 0;
}

inline QColor FromStored(uint32_t stored, const QPalette& palette)
{
    if (IsDesktopColour(stored)) {
        switch (stored & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x12: return palette.color(QPalette::ButtonText);
        // The active border and the button face are the same grey in the
        // usual scheme; Qt's window colour plays both parts.
        case 0x0A:
        case 0x0F:
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

// The usual light scheme's colours: a white window background, black text,
// and Qt's light grey for the window and its borders.
inline QPalette LightScheme()
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::Base, QColor(255, 255, 255));
    light.setColor(QPalette::Text, QColor(0, 0, 0));
    light.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    return light;
}

inline QColor InLightScheme(uint32_t stored)
{
    static const QPalette light = LightScheme();
    return FromStored(stored, light);
}

}  // namespace Colours
