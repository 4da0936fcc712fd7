#pragma once
// A status bar of fixed-width text panels; the last panel takes the rest of the width.
#include <QWidget>
#include <QVector>

class QLabel;

namespace platform {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    // widths: one entry per panel; the last entry is ignored (the rest of the width).
    StatusBar(const QVector<int>& widths, QWidget* parent = nullptr);
    int panelCount() const { return panels_.size(); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    QLabel* panel(int index) const { return panels_.at(index); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanels();
    QVector<QLabel*> panels_;
    QVector<int> widths_;
};

} // namespace platform
