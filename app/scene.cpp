/*
 * Holds the top view as a constant table of objects in twips and paints a run of it from back to
 * front. Paint walks down the stack positions and picks a helper by kind, leaving the obstacle
 * out. Shapes and lines share BorderPen, shapes take their inset from OutlineBox, and colours pass
 * through InLightScheme when they are used. The table never changes, so the pointers that Find
 * hands out stay valid.
 */
#include "scene.h"

#include "colours.h"
#include "window_scale.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cstring>

namespace Scene {

namespace {

using Colours::kBlack;
using Colours::kDarkYellow;
using Colours::kGrey;
using Colours::kLightGreen;
using Colours::kLightRed;
using Colours::kOlive;
using Colours::kRed;
using Colours::kWhite;
using Colours::kWindowBackground;

// The entry for stack position n must stand at index n - 1, because Paint finds it by that index
// and not by its stack field. All kObjectCount entries must be given: a missing one would be
// zero-filled, and Find would compare against a null name. A line's fill is never read.
constexpr std::array<Object, kObjectCount> kObjects{{
    {1, "Line8", Kind::Line, 1440, 5640, 3072, 5640, 0, Border::Dotted, 1, nullptr},
    //: The caption of the light-red areas in front of and behind the car, where an obstacle is
    //: warned of (a narrow box).
    {2, "Label6", Kind::Caption, 1560, 5160, 1332, 252, 0, Border::None, 0,
     QT_TRANSLATE_NOOP("Scene", "Detection Area")},
    {3, "ball", Kind::Obstacle, 0, 0, 600, 600, kWhite, Border::Solid, 2, nullptr},
    {4, "Line6", Kind::Line, 1320, 720, 3120, 720, 0, Border::Dotted, 1, nullptr},
    {5, "Label5", Kind::Caption, 1560, 960, 1332, 252, 0, Border::None, 0,
     QT_TRANSLATE_NOOP("Scene", "Detection Area")},
    {6, "Shape4", Kind::Oval, 2640, 1560, 492, 252, kWindowBackground, Border::Solid, 1, nullptr},
    {7, "Shape3", Kind::Oval, 1440, 1560, 492, 252, kWindowBackground, Border::Solid, 1, nullptr},
    {8, "Shape5", Kind::Oval, 1320, 4800, 252, 132, kRed, Border::Solid, 1, nullptr},
    {9, "Shape6", Kind::Oval, 3000, 4800, 252, 132, kRed, Border::Solid, 1, nullptr},
    {10, "Shape12", Kind::RoundedRectangle, 1440, 1440, 1692, 252, kGrey, Border::Solid, 1, nullptr},
    {11, "Shape2", Kind::RoundedRectangle, 1320, 2640, 1896, 1932, kOlive, Border::Solid, 2, nullptr},
    {12, "Line1", Kind::Line, 1410, 2680, 1320, 2364, 0, Border::Solid, 5, nullptr},
    {13, "Line2", Kind::Line, 3080, 2680, 3200, 2364, 0, Border::Solid, 5, nullptr},
    {14, "Line3", Kind::Line, 1370, 4480, 1320, 4600, 0, Border::Solid, 5, nullptr},
    {15, "Line4", Kind::Line, 3150, 4480, 3200, 4600, 0, Border::Solid, 5, nullptr},
    {16, "Shape13", Kind::RoundedRectangle, 1200, 2280, 2120, 2412, kLightGreen, Border::Solid, 1, nullptr},
    {17, "Shape1", Kind::RoundedRectangle, 1152, 1380, 2220, 3600, kDarkYellow, Border::Solid, 1, nullptr},
    {18, "Shape8", Kind::RoundedRectangle, 1080, 1800, 132, 612, kBlack, Border::Solid, 1, nullptr},
    {19, "Shape9", Kind::RoundedRectangle, 3300, 1800, 132, 612, kBlack, Border::Solid, 1, nullptr},
    {20, "Shape11", Kind::RoundedRectangle, 3300, 3960, 132, 612, kBlack, Border::Solid, 1, nullptr},
    {21, "Shape10", Kind::RoundedRectangle, 1080, 3960, 132, 612, kBlack, Border::Solid, 1, nullptr},
    {22, "Shape16", Kind::Rectangle, 1452, 720, 1620, 852, kLightRed, Border::None, 0, nullptr},
    {23, "Line5", Kind::Line, 540, 1380, 3990, 1380, 0, Border::Dotted, 1, nullptr},
    {24, "Line7", Kind::Line, 540, 4980, 3990, 4980, 0, Border::Dotted, 1, nullptr},
    {25, "Shape18", Kind::Rectangle, 120, 1380, 4212, 3615, kWindowBackground, Border::None, 0, nullptr},
    {26, "Shape19", Kind::Circle, 492, 720, 1920, 1920, kLightRed, Border::Dotted, 1, nullptr},
    {27, "Shape7", Kind::Circle, 2112, 720, 1920, 1920, kLightRed, Border::Dotted, 1, nullptr},
    {28, "Shape17", Kind::Rectangle, 1440, 4860, 1620, 800, kLightRed, Border::None, 0, nullptr},
    {29, "Shape15", Kind::Circle, 2112, 3720, 1920, 1920, kLightRed, Border::Dotted, 1, nullptr},
    {30, "Shape14", Kind::Circle, 492, 3720, 1920, 1920, kLightRed, Border::Dotted, 1, nullptr},
}};

// The pen for an object's outline or line. Its width is in logical pixels and is not scaled from
// twips, so a larger window keeps the same line widths.
QPen BorderPen(const Object& object)
{
    // Without this, a borderless area such as Shape16 would get an outline around its fill.
    if (object.border == Border::None)
        return Qt::NoPen;
    QPen pen(Colours::InLightScheme(Colours::kWindowText), object.borderWidth);
    // Mitred joins keep the corners of a rectangle square; Qt's default cuts them off.
    pen.setJoinStyle(Qt::MiterJoin);
    // A thick line gets round ends that reach half its width past its end points, 2.5 pixels for
    // Line1. A one-pixel line stops at its end points.
    if (object.kind == Kind::Line)
        pen.setCapStyle(object.borderWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
    // Dash lengths count in pen widths, so a border of width 1 draws one pixel and skips one.
    if (object.border == Border::Dotted)
        pen.setDashPattern({1.0, 1.0});
    return pen;
}

// A shape's outline runs inside its box, so that the box holds all of it.
QRectF OutlineBox(const Object& object, const TwipsScale& scale)
{
    // Unrounded pixels: the edges may fall between two pixels.
    const QRectF box(scale.ToPixelsF(object.left), scale.ToPixelsF(object.top), scale.ToPixelsF(object.width),
                     scale.ToPixelsF(object.height));
    if (object.border == Border::None)
        return box;
    // A pen is centred on its path, so the path moves in by half the width. Shape2 at 15 twips a
    // pixel starts at 88 and is 126.4 wide; its 2-pixel border moves the path to 89 and narrows it
    // to 124.4.
    const double half = object.borderWidth / 2.0;
    return box.adjusted(half, half, -half, -half);
}

// Paints the four filled kinds. Pen and brush are both set anew here, so nothing carries over from
// the object painted before.
void PaintShape(QPainter& painter, const Object& object, const TwipsScale& scale)
{
    painter.setPen(BorderPen(object));
    painter.setBrush(Colours::InLightScheme(object.fill));
    const QRectF box = OutlineBox(object, scale);
    switch (object.kind) {
    case Kind::Rectangle:
        painter.drawRect(box);
        break;
    case Kind::Oval:
        painter.drawEllipse(box);
        break;
    case Kind::Circle: {
        // The circle takes the shorter side and sits in the middle of the box: a box of 100 by 60
        // gives a circle 60 across, 20 in from the left.
        const double side = std::min(box.width(), box.height());
        painter.drawEllipse(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
        break;
    }
    case Kind::RoundedRectangle: {
        // The corner radius is a sixth of the shorter side, measured after the inset. Shape12 at
        // 15 twips a pixel is 16.8 high, 15.8 after the inset, which gives a radius of about 2.6.
        const double radius = std::min(box.width(), box.height()) / 6;
        painter.drawRoundedRect(box, radius, radius);
        break;
    }
    default:
        break;
    }
}

// Here width and height are the second end point, not a size, so OutlineBox must not be used.
// Line1 at 15 twips a pixel runs from (94, 178.7) to (88, 157.6).
void PaintLine(QPainter& painter, const Object& object, const TwipsScale& scale)
{
    painter.setPen(BorderPen(object));
    painter.drawLine(QPointF(scale.ToPixelsF(object.left), scale.ToPixelsF(object.top)),
                     QPointF(scale.ToPixelsF(object.width), scale.ToPixelsF(object.height)));
}

// A caption has no background of its own: only its text, centred.
void PaintCaption(QPainter& painter, const Object& object, const TwipsScale& scale)
{
    painter.setPen(Colours::InLightScheme(Colours::kButtonText));
    const QRectF box(scale.ToPixelsF(object.left), scale.ToPixelsF(object.top), scale.ToPixelsF(object.width),
                     scale.ToPixelsF(object.height));
    // The text stays on one line at the top of the box; a translation wider than the box is
    // clipped at its edges.
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, CaptionText(object));
}

}  // namespace

// Compares names exactly, case included. `name` must not be null.
const Object* Find(const char* name)
{
    for (const Object& object : kObjects) {
        if (std::strcmp(object.name, name) == 0)
            return &object;
    }
    return nullptr;
}

QString CaptionText(const Object& caption)
{
    // The context "Scene" must match the one in the table's QT_TRANSLATE_NOOP marks, or no
    // translation is found and the source text is shown. The lookup runs on every call, so it
    // follows the translators installed at that time.
    return QCoreApplication::translate("Scene", caption.caption);
}

// Both positions must lie from 1 to kObjectCount, as they index the table unchecked. If bottom is
// less than top, nothing is drawn.
void Paint(QPainter& painter, int bottom, int top, const TwipsScale& scale)
{
    // The helpers change pen and brush; saving here gives the caller its own back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int stack = bottom; stack >= top; --stack) {
        // Position 30 is index 29 and is painted first in a full run; position 1 is index 0 and
        // covers the rest.
        const Object& object = kObjects[static_cast<std::size_t>(stack - 1)];
        switch (object.kind) {
        case Kind::Line: PaintLine(painter, object, scale); break;
        case Kind::Caption: PaintCaption(painter, object, scale); break;
        case Kind::Obstacle: break;
        default: PaintShape(painter, object, scale); break;
        }
    }
    painter.restore();
}

}  // namespace Scene
