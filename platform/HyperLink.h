#pragma once
// A link label: bold underlined blue text with the hand pointer; red while the pointer
// is over it, magenta once it has been clicked. A left-button press opens its target.
#include <QColor>
#include <QLabel>

namespace platform {

class HyperLink : public QLabel {
    Q_OBJECT
public:
    explicit HyperLink(QWidget* parent = nullptr);

    void setCaption(const QString& caption); // sizes the label to the caption
    QString caption() const { return text(); }
    void setTarget(const QString& target) { target_ = target; }
    QString target() const { return target_; }

    bool hovered() const { return hovered_; }
    bool visited() const { return visited_; }
    QColor textColor() const; // the colour the caption shows now

    static QColor linkColor() { return QColor(0, 0, 255); }
    static QColor hoverColor() { return QColor(255, 0, 0); }
    static QColor visitedColor() { return QColor(255, 0, 255); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColor();
    QString target_;
    bool hovered_ = false;
    bool visited_ = false;
};

} // namespace platform
