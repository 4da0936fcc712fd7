#include "platform/SpinEdit.h"

#include <QRegularExpression>

namespace platform {
namespace {

// Digits with an optional minus, short enough to stay a whole number of int's range.
const QRegularExpression& wholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{0,9}$"));
    return pattern;
}

} // namespace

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

} // namespace platform
