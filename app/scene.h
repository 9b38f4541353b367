#pragma once

// The top view in the drawing area Picture1: the car, its detection areas and
// the obstacle `ball`, as objects in stacking order. Position 1 lies on top,
// position 30 directly on the background. Boxes are left, top, width and
// height in twips of the drawing area; a line's box holds its two ends.
//
// On the window's event thread, which paints it.

#include <QString>

#include <cstdint>

class QPainter;
class TwipsScale;

namespace Scene {

enum class Kind { Rectangle, Oval, Circle, RoundedRectangle, Line, Caption, Obstacle };
enum class Border { None, Solid, Dotted };

struct Object {
    int stack;  // 1 is drawn last, on top
    const char* name;
    Kind kind;
    double left, top, width, height;  // a line: x1, y1, x2, y2
    uint32_t fill;                    // stored colour (colours.h)
    Border border;
    int borderWidth;  // logical pixels
    const char* caption;
};

inline constexpr int kObjectCount = 30;
// The object of that name; null for none.
const Object* Find(const char* name);

// A caption's text in the user's language.
QString CaptionText(const Object& caption);

// The obstacle: a circle 600 twips across, drawn in exclusive-or mode at
// stack position 3 with a 2-pixel white border; it starts at (0, 0) with a
// white fill.
inline constexpr int kObstacleStack = 3;
inline constexpr double kObstacleSize = 600;
inline constexpr int kObstacleBorderPixels = 2;
inline constexpr uint32_t kObstacleBorderColour = 0xFFFFFF;

// Draws the objects from stack position `bottom` up to `top` (bottom >= top)
// but the obstacle, in logical pixels of `scale` with the painter's own
// scaling, aliased like the rest of the window's drawing. The scene is a
// picture: where an object has a desktop colour it takes the light scheme's
// (colours.h), whatever the desktop's scheme; lines and borders keep their
// width in logical pixels.
void Paint(QPainter& painter, int bottom, int top, const TwipsScale& scale);

}  // namespace Scene
