#include "platform/SpinEdit.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>

namespace platform {
namespace {

// Digits with an optional minus, short enough to stay a whole number of int's range.
const QRegularExpression& wholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{0,9}$"));
    return pattern;
}

// The style's arrows take 14 of the box's 41 pixels; at 10 they still take a click and the
// text gets the rest.
constexpr int ArrowWidth = 10;
// A QLineEdit keeps 2 pixels on either side of its text, and the cursor after the last
// character takes one more.
constexpr int LineEditMargins = 2 + 2 + 1;
// Below this the digits are no longer read at a glance.
constexpr int SmallestPixelSize = 8;

// The program's style with the spin box's arrows narrowed; the text field takes the room.
class NarrowArrowsStyle : public QProxyStyle {
public:
    explicit NarrowArrowsStyle(QStyle* base) : QProxyStyle(base) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_SpinBox)
            return rect;
        const QRect up = QProxyStyle::subControlRect(control, option, SC_SpinBoxUp, widget);
        if (up.width() <= ArrowWidth)
            return rect;
        const int gained = up.width() - ArrowWidth;
        switch (sub) {
        case SC_SpinBoxUp:
        case SC_SpinBoxDown:
            rect.setLeft(rect.left() + gained);
            break;
        case SC_SpinBoxEditField:
            rect.setRight(rect.right() + gained);
            break;
        default:
            break;
        }
        return rect;
    }
};

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent)
{
    auto* style = new NarrowArrowsStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    // QSpinBox refuses a keystroke that leaves the number above the maximum, so 5000 could
    // not be typed on the way to being brought into range.
    if (!wholeNumber().match(input).hasMatch())
        return QValidator::Invalid;
    bool ok = false;
    const int value = input.toInt(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const
{
    bool ok = false;
    const int value = input.toInt(&ok);
    input = QString::number(ok ? qBound(minimum(), value, maximum()) : minimum());
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QSpinBox::resizeEvent(event);
    fitText();
}

void SpinEdit::showEvent(QShowEvent* event)
{
    QSpinBox::showEvent(event);
    fitText();
}

void SpinEdit::changeEvent(QEvent* event)
{
    QSpinBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitText();
}

void SpinEdit::fitText()
{
    QLineEdit* edit = lineEdit();
    const QString widest = [this] {
        const QString least = textFromValue(minimum());
        const QString most = textFromValue(maximum());
        return prefix() + (least.size() > most.size() ? least : most) + suffix();
    }();
    const QMargins margins = edit->textMargins();
    const int room = edit->width() - margins.left() - margins.right() - LineEditMargins;
    QFont text = font();
    const int boxSize = text.pixelSize() > 0 ? text.pixelSize() : QFontInfo(text).pixelSize();
    for (int size = boxSize; size >= SmallestPixelSize; --size) {
        text.setPixelSize(size);
        if (QFontMetrics(text).horizontalAdvance(widest) <= room)
            break;
    }
    edit->setFont(text);
}

} // namespace platform
