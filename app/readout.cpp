#include "readout.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {

// Images kept, about 3 KB each at the layout's size: every balance of a
// drag across the car, and the distances around the obstacle.
constexpr qsizetype kKeptImages = 128;

}  // namespace

// A readout paints every pixel of its box itself, its background included,
// so that no background is filled beneath what it paints.
Readout::Readout(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Only a plain text without buddy on an opaque background is shown from an
// image, centred or without indent: QLabel indents a text aligned to an edge
// of its frame unless told otherwise. At a fractional device pixel ratio the
// box's edges fall between device pixels, and QLabel paints it itself.
bool Readout::Plain() const
{
    constexpr Qt::Alignment kEdges = Qt::AlignLeft | Qt::AlignRight | Qt::AlignTop | Qt::AlignBottom;
    const qreal ratio = devicePixelRatioF();
    return textFormat() == Qt::PlainText && !wordWrap() && pixmap().isNull() &&
           (indent() == 0 || !(alignment() & kEdges)) && !buddy() && autoFillBackground() &&
           palette().brush(backgroundRole()).isOpaque() && ratio == std::floor(ratio);
}

// The inside of the frame for the current text, painted as QLabel paints a
// plain text: the background, then the text by the style in the box inside
// the frame and the margin.
const QImage& Readout::Inside()
{
    const QString shown = text();
    const auto found = inside_.constFind(shown);
    if (found != inside_.cend())
        return *found;
    if (inside_.size() >= kKeptImages)
        inside_.clear();
    const qreal ratio = devicePixelRatioF();
    const QRect inside = contentsRect();
    QImage image(inside.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        painter.translate(-inside.topLeft());
        painter.fillRect(inside, palette().brush(backgroundRole()));
        painter.setFont(font());
        const QRect box = inside.adjusted(margin(), margin(), -margin(), -margin());
        const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = QStyle::visualAlignment(direction, alignment()) |
                          (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        style()->drawItemText(&painter, box, flags, palette(), isEnabled(), shown, foregroundRole());
    }
    return *inside_.insert(shown, image);
}

void Readout::paintEvent(QPaintEvent* event)
{
    if (!Plain()) {
        {
            QPainter painter(this);
            painter.fillRect(event->rect(), palette().brush(backgroundRole()));
        }
        QLabel::paintEvent(event);
        return;
    }
    const QImage& inside = Inside();
    QPainter painter(this);
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    painter.drawImage(contentsRect().topLeft(), inside);
}

void Readout::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        inside_.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void Readout::resizeEvent(QResizeEvent* event)
{
    inside_.clear();
    QLabel::resizeEvent(event);
}
