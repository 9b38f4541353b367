#pragma once

// The window's font size. The layout's boxes were made for a narrow desktop
// font: the desktop's own font is taken smaller, in steps of half a point,
// down to the largest size at which every caption fits its box, but no
// further than the first step at or below 6 points. The caller measures the
// texts, so that the choice itself needs no window and no font.
//
// Pure: any thread; the window asks it on its event thread while it lays
// itself out.

#include <QString>

#include <functional>
#include <vector>

// A caption and the room its box gives it, in logical pixels.
struct CaptionBox {
    QString text;
    int width = 0;
    int height = 0;  // 0: the box's height is not the text's
};

// What a text takes in the desktop's font at a size in points: its width
// and the height of its line, in logical pixels.
struct TextExtent {
    int width = 0;
    int height = 0;
};
using MeasureText = std::function<TextExtent(const QString& text, double points)>;

// The size the layout is likely to fit, in points: the controls are made in
// it, so that no caption is laid out in a size that is then not shown.
double LikelyFontSize(double desktopPoints);

// The largest size in points, of those above, at which every caption fits
// its box.
double FitFontSize(double desktopPoints, std::vector<CaptionBox> captions, const MeasureText& measure);
