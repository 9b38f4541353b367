#include "drawing_area.h"

#include "accessible_drawing_area.h"
#include "colours.h"
#include "scene.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBelowTop = Scene::kObstacleStack + 1;
constexpr int kAboveBottom = Scene::kObstacleStack - 1;

int16_t ButtonCode(Qt::MouseButtons buttons)
{
    int16_t code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int16_t ShiftCode(Qt::KeyboardModifiers modifiers)
{
    int16_t code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

QRgb Rgb(uint32_t stored)
{
    return Colours::InLightScheme(stored).rgb() & 0xFFFFFFu;
}

}  // namespace

DrawingArea::DrawingArea(QWidget* parent, TwipsScale scale)
    : QFrame(parent), scale_(scale), ballFill_(Scene::Find("ball")->fill)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool accessible = (QAccessible::installFactory(AccessibleDrawingArea), true);
    Q_UNUSED(accessible);
}

void DrawingArea::SetPositionDescription(const QString& description)
{
    if (description == positionDescription_)
        return;
    positionDescription_ = description;
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

uint32_t DrawingArea::Shape17BackColor() const
{
    return Scene::Find("Shape17")->fill;
}

void DrawingArea::SetBallPosition(float left, float top)
{
    const QRect before = ObstacleDeviceRect();
    ballLeft_ = left;
    ballTop_ = top;
    const QRect after = ObstacleDeviceRect();
    if (before == after)
        return;
    // A drag moves the obstacle a few pixels at a time: the two boxes
    // overlap, and their bounding box is composed and painted once.
    if (before.intersects(after)) {
        Redraw(before.united(after));
    } else {
        Redraw(before);
        Redraw(after);
    }
}

void DrawingArea::SetBallFillColor(uint32_t stored)
{
    if (stored == ballFill_)
        return;
    ballFill_ = stored;
    MakeObstacleMask();
    Redraw(ObstacleDeviceRect());
}

qreal DrawingArea::Ratio() const
{
    return devicePixelRatioF();
}

void DrawingArea::Rebuild()
{
    ratio_ = Ratio();
    const QSize client = ClientSize();
    const QSize size(static_cast<int>(std::ceil(client.width() * ratio_)),
                     static_cast<int>(std::ceil(client.height() * ratio_)));
    if (size.isEmpty())
        return;

    below_ = QImage(size, QImage::Format_RGB32);
    // The scene is a picture: its colours are the same in every scheme.
    below_.fill(Colours::InLightScheme(Colours::kWindowBackground));
    {
        QPainter painter(&below_);
        painter.scale(ratio_, ratio_);
        painter.setFont(font());
        Scene::Paint(painter, Scene::kObjectCount, kBelowTop, scale_);
    }
    above_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    above_.fill(Qt::transparent);
    {
        QPainter painter(&above_);
        painter.scale(ratio_, ratio_);
        painter.setFont(font());
        Scene::Paint(painter, kAboveBottom, 1, scale_);
    }
    frame_ = QImage(size, QImage::Format_RGB32);

    // The obstacle's pixels: inside the circle that its box holds, those
    // within the border's width of the rim form the border, the others the
    // interior.
    obstacleSide_ = static_cast<int>(std::lround(scale_.ToPixelsF(Scene::kObstacleSize) * ratio_));
    const double border = std::max(1.0, std::round(Scene::kObstacleBorderPixels * ratio_));
    const double radius = obstacleSide_ / 2.0;
    obstacleParts_.assign(static_cast<std::size_t>(obstacleSide_) * static_cast<std::size_t>(obstacleSide_),
                          ObstaclePart::Outside);
    for (int y = 0; y < obstacleSide_; ++y) {
        for (int x = 0; x < obstacleSide_; ++x) {
            const double d = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
            if (d < radius)
                obstacleParts_[static_cast<std::size_t>(y * obstacleSide_ + x)] =
                    d < radius - border ? ObstaclePart::Interior : ObstaclePart::Border;
        }
    }
    MakeObstacleMask();
    Compose(frame_.rect());
}

QRect DrawingArea::ObstacleDeviceRect() const
{
    const auto toDevice = [this](float twips) {
        return static_cast<int>(std::lround(scale_.ToPixelsF(static_cast<double>(twips)) * ratio_));
    };
    return QRect(toDevice(ballLeft_), toDevice(ballTop_), obstacleSide_, obstacleSide_);
}

// Runs on every move of a drag: rows are addressed from the images' first
// bytes.
void DrawingArea::Compose(const QRect& deviceRect)
{
    const QRect rect = deviceRect & frame_.rect();
    if (rect.isEmpty())
        return;
    const auto rowBytes = static_cast<std::size_t>(rect.width()) * sizeof(QRgb);
    const qsizetype fromLine = below_.bytesPerLine();
    const qsizetype toLine = frame_.bytesPerLine();
    const uchar* from = below_.constBits() + rect.top() * fromLine + rect.left() * sizeof(QRgb);
    uchar* to = frame_.bits() + rect.top() * toLine + rect.left() * sizeof(QRgb);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(to, from, rowBytes);
        from += fromLine;
        to += toLine;
    }
    InvertObstacle(rect);
    QPainter painter(&frame_);
    painter.drawImage(rect.topLeft(), above_, rect);
}

// Exclusive-or mode: the interior becomes the pixel beneath XOR the fill
// colour, the border the pixel beneath XOR white. The obstacle's black back
// colour would leave the pixels as they are, so it is not drawn. The mask
// holds what each pixel of the box is XOR-ed with, 0 outside the circle.
void DrawingArea::MakeObstacleMask()
{
    const QRgb border = Rgb(Scene::kObstacleBorderColour);
    const QRgb fill = Rgb(ballFill_);
    obstacleMask_.resize(obstacleParts_.size());
    for (std::size_t i = 0; i < obstacleParts_.size(); ++i) {
        switch (obstacleParts_[i]) {
        case ObstaclePart::Outside: obstacleMask_[i] = 0; break;
        case ObstaclePart::Border: obstacleMask_[i] = border; break;
        case ObstaclePart::Interior: obstacleMask_[i] = fill; break;
        }
    }
}

// Runs on every move of a drag: a row of the box at a time, one XOR a pixel.
void DrawingArea::InvertObstacle(const QRect& deviceRect)
{
    const QRect box = ObstacleDeviceRect();
    const QRect rect = deviceRect & box;
    if (rect.isEmpty())
        return;
    const int width = rect.width();
    uchar* bits = frame_.bits();
    const qsizetype bytesPerLine = frame_.bytesPerLine();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb* __restrict row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine) + rect.left();
        const QRgb* __restrict mask = obstacleMask_.data() + static_cast<std::size_t>(y - box.top()) * obstacleSide_ +
                           (rect.left() - box.left());
        for (int x = 0; x < width; ++x)
            row[x] ^= mask[x];
    }
}

void DrawingArea::Redraw(const QRect& deviceRect)
{
    if (frame_.isNull())
        return;
    Compose(deviceRect);
    const QRectF logical(deviceRect.x() / ratio_, deviceRect.y() / ratio_, deviceRect.width() / ratio_,
                         deviceRect.height() / ratio_);
    update(logical.toAlignedRect().adjusted(-1, -1, 1, 1).translated(contentsRect().topLeft()) & contentsRect());
}

void DrawingArea::paintEvent(QPaintEvent* event)
{
    if (frame_.isNull() || Ratio() != ratio_)
        Rebuild();
    QPainter painter(this);
    const QRect target = event->rect() & contentsRect();
    if (!target.isEmpty() && !frame_.isNull()) {
        const QRectF inside = QRectF(target).translated(-contentsRect().topLeft());
        const QRectF source(inside.x() * ratio_, inside.y() * ratio_, inside.width() * ratio_,
                            inside.height() * ratio_);
        painter.drawImage(QRectF(target), frame_, source);
    }
    // The moving obstacle repaints inside the frame only; drawing the frame
    // clipped away would cost more than the obstacle itself.
    if (!contentsRect().contains(event->rect()))
        PaintFrame(painter);
}

// Above a device pixel ratio of 1 the style draws the frame's lines one
// device pixel wide and leaves the rest of the frame's width to whatever lies
// beneath; this area paints all of itself (an opaque paint event), so that
// rest is painted here first, black as the frame's inner shadow.
void DrawingArea::PaintFrame(QPainter& painter)
{
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(contentsRect()));
    painter.fillRect(rect(), Qt::black);
    painter.restore();
    drawFrame(&painter);
}

void DrawingArea::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The scene's captions are in the window's font; its colours stay
    // those of the light scheme when the desktop's palette changes.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        frame_ = QImage();
        update();
        break;
    default:
        break;
    }
}

void DrawingArea::Emit(void (DrawingArea::*signal)(int16_t, int16_t, float, float), int16_t button,
                       QMouseEvent* event)
{
    // Twips keep the pointer's sub-pixel part where the platform gives one.
    const QPointF inside = event->position() - QPointF(contentsRect().topLeft());
    const auto x = static_cast<float>(scale_.ToTwips(inside.x()));
    const auto y = static_cast<float>(scale_.ToTwips(inside.y()));
    (this->*signal)(button, ShiftCode(event->modifiers()), x, y);
}

void DrawingArea::mousePressEvent(QMouseEvent* event)
{
    Emit(&DrawingArea::MouseDown, ButtonCode(event->button()), event);
}

// The second press of a double click is a press like any other.
void DrawingArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    Emit(&DrawingArea::MouseDown, ButtonCode(event->button()), event);
}

void DrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    Emit(&DrawingArea::MouseMove, ButtonCode(event->buttons()), event);
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* event)
{
    Emit(&DrawingArea::MouseUp, ButtonCode(event->button()), event);
}

void DrawingArea::keyPressEvent(QKeyEvent* event)
{
    float right = 0;
    float down = 0;
    switch (event->key()) {
    case Qt::Key_Left: right = -1; break;
    case Qt::Key_Right: right = 1; break;
    case Qt::Key_Up: down = -1; break;
    case Qt::Key_Down: down = 1; break;
    default: break;
    }
    // Ctrl and Alt with an arrow are left to the desktop; a drag in progress
    // owns the obstacle.
    const Qt::KeyboardModifiers other = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((right == 0 && down == 0) || other != Qt::NoModifier || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QFrame::keyPressEvent(event);
        return;
    }
    // Logical pixels a press.
    static constexpr float kStep = 1;
    static constexpr float kStepWithShift = 10;
    const float pixels = (event->modifiers() & Qt::ShiftModifier) ? kStepWithShift : kStep;
    const auto step = static_cast<float>(scale_.ToTwips(pixels));
    const auto half = static_cast<float>(Scene::kObstacleSize / 2);
    emit ArrowKey(ShiftCode(event->modifiers()), ballLeft_ + half + right * step, ballTop_ + half + down * step);
}
