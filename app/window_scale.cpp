#include "window_scale.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440;
// The usual desktop font, in points; a larger one grows the window.
constexpr double kUsualFontPoints = 10;

}  // namespace

int TwipsScale::ToPixels(double twips) const
{
    return static_cast<int>(std::lround(twips / twipsPerPixel_));
}

QRect TwipsScale::Box(double left, double top, double width, double height) const
{
    const int x = ToPixels(left);
    const int y = ToPixels(top);
    return QRect(x, y, ToPixels(left + width) - x, ToPixels(top + height) - y);
}

TwipsScale ScaleFor(const DesktopMeasures& desktop, QSizeF clientTwips)
{
    const double growth = std::max(1.0, desktop.fontPoints / kUsualFontPoints);
    // Computed as twips a pixel, so that 96 dots per inch gives exactly 15.
    const double wanted = kTwipsPerInch / (desktop.logicalDpi * growth);
    if (wanted >= TwipsScale::kDesigned || desktop.available.isEmpty())
        return TwipsScale(wanted);
    // A pixel to spare: the box's two edges are each rounded to a pixel.
    const double fitting = std::max(clientTwips.width() / (desktop.available.width() - 1),
                                    clientTwips.height() / (desktop.available.height() - 1));
    return TwipsScale(std::max(wanted, std::min(fitting, TwipsScale::kDesigned)));
}

QPoint PlaceWithin(const QRect& client, const QRect& available, QSize designed)
{
    const auto along = [](int wanted, int size, int designedSize, int first, int last) {
        const int overhang = wanted + size - 1 - last;
        if (size <= designedSize || overhang <= 0)
            return wanted;
        return std::max(wanted - overhang, std::min(first, wanted));
    };
    return {along(client.x(), client.width(), designed.width(), available.left(), available.right()),
            along(client.y(), client.height(), designed.height(), available.top(), available.bottom())};
}

DesktopMeasures MeasureDesktop(const QScreen* screen)
{
    DesktopMeasures desktop;
    const QFont font = QApplication::font();
    if (screen)
        desktop.logicalDpi = screen->logicalDotsPerInch();
    // A font set in pixels has its size in points from the resolution.
    desktop.fontPoints = font.pointSizeF() > 0 ? font.pointSizeF()
                                               : QFontInfo(font).pixelSize() * 72.0 / desktop.logicalDpi;
    if (screen) {
        const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        desktop.available = screen->availableGeometry().adjusted(0, titleBar, 0, 0);
    }
    return desktop;
}
