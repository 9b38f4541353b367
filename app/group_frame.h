#pragma once

// The window's frame round a group of controls: a QGroupBox drawn as the
// classic etched frame, a dark line with a light one beside it, whose top
// line runs through the middle of the caption and is interrupted by it.
// It is drawn here rather than from the style's picture of a frame, which
// on the desktop's usual style puts the caption above a faint outline and
// makes Qt load every image format plugin while the window is first shown.
//
// On the window's event thread, as every widget.

#include <QGroupBox>

class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    GroupFrame(const QString& title, QWidget* parent);

    // Where the caption is drawn, in the frame's pixels; the top line is
    // left out there.
    QRect CaptionBox() const;
    // The widest caption text that the frame has room for.
    int CaptionRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
