#pragma once

// How readable a text is on its background: the contrast ratio of two
// colours as the Web Content Accessibility Guidelines define it, from 1 (the
// same colour) to 21 (black on white), and the text colour that a control
// takes where its background is one of the window's own colours rather than
// the desktop's.
//
// Pure arithmetic on colours: any thread; the window uses it on its event
// thread.

#include <QColor>

namespace Contrast {

// The least ratio that text needs against its background (WCAG 2.1, 1.4.3).
inline constexpr double kReadable = 4.5;

// The lighter colour's relative luminance plus 0.05, divided by the darker
// one's; the alpha channel is not looked at.
double Ratio(const QColor& a, const QColor& b);

// `preferred` (the desktop's text colour) where it keeps kReadable against
// `background`; otherwise black or white, whichever contrasts more.
QColor ReadableTextOn(const QColor& background, const QColor& preferred);

}  // namespace Contrast
