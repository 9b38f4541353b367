#pragma once

// The drawing area Picture1: a sunken frame around the scene, the obstacle
// `ball` that its mouse handlers move, and its mouse events in twips.
//
// The scene below the obstacle (stack positions 30 to 4) and the two objects
// above it are drawn once into images at the screen's device pixel ratio;
// the picture on screen is composed from them with the obstacle inverted
// over what lies beneath. When the obstacle moves or changes colour only the
// boxes it left and entered are composed and painted again.
//
// On the window's event thread, as every widget.

#include "window_scale.h"

#include <QFrame>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

class DrawingArea : public QFrame {
    Q_OBJECT
public:
    // `scale`: the window's twips a logical pixel, for the scene and the
    // mouse positions alike.
    DrawingArea(QWidget* parent, TwipsScale scale);

    const TwipsScale& Scale() const { return scale_; }

    // The obstacle's box, twips from the top-left corner of the area inside
    // the frame; any value, also one that puts the obstacle out of view.
    float BallLeft() const { return ballLeft_; }
    float BallTop() const { return ballTop_; }
    void SetBallPosition(float left, float top);
    void SetBallFillColor(uint32_t stored);

    // The back colour of the rear detection area, the alarm colour.
    uint32_t Shape17BackColor() const;

    // The size of the area inside the frame, in logical pixels.
    QSize ClientSize() const { return contentsRect().size(); }

    // The obstacle's position in words, for assistive technology; a change
    // is announced to it.
    const QString& PositionDescription() const { return positionDescription_; }
    void SetPositionDescription(const QString& description);

signals:
    // Button: 1 left, 2 right, 4 middle; for a move the sum of the buttons
    // held. Shift: 1 Shift, 2 Ctrl, 4 Alt. X, Y: twips from the top-left
    // corner inside the frame, beyond the area too while a button pressed
    // over it is held.
    void MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    // An arrow key pressed while the area has the focus and no mouse button
    // is held: X, Y is the obstacle's centre moved by one logical pixel in
    // the key's direction, ten with Shift.
    void ArrowKey(int16_t Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qreal Ratio() const;
    void Rebuild();
    void Compose(const QRect& deviceRect);
    void InvertObstacle(const QRect& deviceRect);
    QRect ObstacleDeviceRect() const;
    void Redraw(const QRect& deviceRect);
    void PaintFrame(QPainter& painter);
    void Emit(void (DrawingArea::*signal)(int16_t, int16_t, float, float), int16_t button, QMouseEvent* event);

    void MakeObstacleMask();

    // What each pixel of the obstacle's box is, row by row.
    enum class ObstaclePart : uint8_t { Outside, Border, Interior };

    QImage below_;  // stack 30 to 4, opaque
    QImage above_;  // stack 2 and 1, transparent elsewhere
    QImage frame_;  // what the area shows
    qreal ratio_ = 0;
    std::vector<ObstaclePart> obstacleParts_;
    std::vector<QRgb> obstacleMask_;  // what each pixel of the box is XOR-ed with
    int obstacleSide_ = 0;

    TwipsScale scale_;
    QString positionDescription_;
    float ballLeft_ = 0;
    float ballTop_ = 0;
    uint32_t ballFill_;
};
