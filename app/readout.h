#pragma once

// A readout of the window: a label whose text changes on every move of a
// drag. It shows what a QLabel shows, but repaints a new text cheaply: the
// sunken frame only where it was uncovered, and the inside from an image of
// it painted once for that text, kept for the texts shown recently. It is
// opaque: its background is always painted, in its palette's background.

#include <QHash>
#include <QImage>
#include <QLabel>

class Readout : public QLabel {
    Q_OBJECT
public:
    explicit Readout(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Plain() const;
    const QImage& Inside();

    QHash<QString, QImage> inside_;  // by text
};
