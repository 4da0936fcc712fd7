#include "platform/HyperLink.h"

#include "platform/Shell.h"

#include <QMouseEvent>

namespace platform {

HyperLink::HyperLink(QWidget* parent) : QLabel(parent)
{
    // Only these two are set: family and size come from the window.
    QFont f;
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    applyColor();
}

void HyperLink::setCaption(const QString& caption)
{
    setText(caption);
    adjustSize();
}

QColor HyperLink::textColor() const
{
    if (hovered_)
        return hoverColor();
    return visited_ ? visitedColor() : linkColor();
}

void HyperLink::applyColor()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textColor());
    setPalette(p);
}

void HyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    hovered_ = true;
    applyColor();
}

void HyperLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    hovered_ = false;
    applyColor();
}

void HyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    openAddress(target_);
    // The click shows at once, also while the pointer still rests on the link.
    visited_ = true;
    hovered_ = false;
    applyColor();
}

} // namespace platform
