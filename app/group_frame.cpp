#include "group_frame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Logical pixels: the caption starts this far from the frame's left edge,
// with this much of the line left out on either side of its text.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 3;

}  // namespace

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QRect GroupFrame::CaptionBox() const
{
    if (title().isEmpty())
        return {};
    const QFontMetrics metrics = fontMetrics();
    const int width = std::min(metrics.horizontalAdvance(title()), CaptionRoom()) + 2 * kCaptionGap;
    return QRect(kCaptionIndent, 0, width, metrics.height());
}

int GroupFrame::CaptionRoom() const
{
    return width() - 2 * kCaptionIndent - 2 * kCaptionGap;
}

void GroupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect caption = CaptionBox();
    // The top line runs through the middle of the caption's line of text.
    const int top = caption.isEmpty() ? 0 : caption.height() / 2;
    painter.save();
    painter.setClipRegion(QRegion(rect()) - caption);
    qDrawShadeRect(&painter, rect().adjusted(0, top, 0, 0), palette(), /*sunken=*/true, /*lineWidth=*/1,
                   /*midLineWidth=*/0);
    painter.restore();
    if (!caption.isEmpty())
        style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                              title(), QPalette::WindowText);
}
