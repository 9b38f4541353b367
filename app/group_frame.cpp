#include "group_frame.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void GroupFrame::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const bool framed = (option.subControls & QStyle::SC_GroupBoxFrame) != 0 &&
                        !(option.features & QStyleOptionFrame::Flat);
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    if (!framed)
        return;
    // The outline starts below the title, as the style's own does: a softly
    // rounded line in the faint grey of the style's picture.
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int top = title().isEmpty() ? 0 : label.bottom() + 1;
    const QRectF outline = QRectF(rect().adjusted(0, top, 0, 0)).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x75, 0x75, 0x75, 0x32), 1.0));
    painter.drawRoundedRect(outline, 2.0, 2.0);
}
