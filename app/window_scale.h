#pragma once

// How many twips a logical pixel holds on the user's desktop, and where the
// window goes. The layout and the scene are in twips, 1440 to the inch: on
// the screen that is 1440 to the screen's logical inch (its logical dots per
// inch, which the user's text scaling sets), and fewer still when the user
// has chosen a desktop font larger than the usual 10 points, by the ratio of
// the two, so that the window grows with the text in it. 15 at 96 dots per
// inch with a font of 10 points or less. Qt's device pixel ratio comes on
// top, as for every window; where the desktop scales through it, Qt reports
// the logical resolution already divided by it, so the two never multiply.
//
// The scale is chosen once, when the window is made: the window grows no
// larger than the screen's available area, and a window that would not fit
// even at 15 twips a pixel keeps that size.
//
// TwipsScale's arithmetic: any thread. MeasureDesktop reads the screen: on
// the window's event thread.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

class QScreen;

class TwipsScale {
public:
    // 15 twips a pixel.
    TwipsScale() = default;
    explicit TwipsScale(double twipsPerPixel) : twipsPerPixel_(twipsPerPixel) {}

    double TwipsPerPixel() const { return twipsPerPixel_; }
    // Logical pixels, unrounded: the scene is drawn at these.
    double ToPixelsF(double twips) const { return twips / twipsPerPixel_; }
    // A twips coordinate on the logical pixel grid, to the nearest pixel.
    int ToPixels(double twips) const;
    double ToTwips(double pixels) const { return pixels * twipsPerPixel_; }
    // A box in twips with each edge on the nearest pixel, so that
    // neighbouring boxes neither overlap nor part.
    QRect Box(double left, double top, double width, double height) const;

private:
    double twipsPerPixel_ = kDesigned;

public:
    // 1440 twips to the inch at 96 logical dots per inch.
    static constexpr double kDesigned = 15.0;
};

// What the window's size depends on, in the screen's logical pixels.
struct DesktopMeasures {
    double logicalDpi = 96;   // the screen's logical dots per inch
    double fontPoints = 10;   // the size of the desktop's font
    QRect available;          // where the window's client area may lie
};

// The scale for a window whose client area is `clientTwips`.
TwipsScale ScaleFor(const DesktopMeasures& desktop, QSizeF clientTwips);

// Where the client area `client` goes: where asked, but where it has grown
// beyond its `designed` size (at 15 twips a pixel), moved up or left as far
// as its growth takes it past the available area's bottom or right edge,
// never before the area's top or left edge. A window of its designed size
// stays where it asks to be, as it always has.
QPoint PlaceWithin(const QRect& client, const QRect& available, QSize designed);

// The screen's and the desktop font's measures, with room left above the
// client area for the window's title bar.
DesktopMeasures MeasureDesktop(const QScreen* screen);
