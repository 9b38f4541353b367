#pragma once

// The window's frame round a group of controls: a QGroupBox that draws its
// own outline, in the look of the desktop's style, rather than from the
// style's picture of one. Reading that picture makes Qt load every image
// format plugin it has, and their libraries, while the window is first
// shown; drawing the outline costs nothing of the kind.

#include <QGroupBox>

class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    GroupFrame(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
