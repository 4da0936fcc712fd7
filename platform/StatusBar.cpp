/*
 * Builds one sunken plain-text label per width entry and places the labels side by side by hand,
 * laying them out again on every resize.
 */
#include "platform/StatusBar.h"

#include <QLabel>
#include <QResizeEvent>

namespace platform {

StatusBar::StatusBar(const QVector<int>& widths, QWidget* parent) : QWidget(parent), widths_(widths)
{
    setFixedHeight(19);
    for (int i = 0; i < widths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        panels_.push_back(label);
    }
    layoutPanels();
}

QString StatusBar::panelText(int panel) const { return panels_.at(panel)->text(); }

void StatusBar::setPanelText(int panel, const QString& text) { panels_.at(panel)->setText(text); }

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void StatusBar::layoutPanels()
{
    int x = 0;
    for (int i = 0; i < panels_.size(); ++i) {
        // The last panel takes whatever width is left, never below 0. For example, widths {100,
        // 50, any} in a bar 300 wide give 100, 50 and 150.
        int w = (i + 1 == panels_.size()) ? qMax(0, width() - x) : widths_.at(i);
        // Each label sits 2 pixels narrower than its slot, leaving a gap, unless the slot is 2
        // pixels or narrower.
        panels_[i]->setGeometry(x, 1, w - 2 > 0 ? w - 2 : w, height() - 1);
        x += w;
    }
}

} // namespace platform
