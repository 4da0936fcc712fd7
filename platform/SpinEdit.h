#pragma once
// A spin box that takes any whole number as it is typed. An entry outside the range stays
// as typed until the box loses the focus (or Enter is pressed), and then moves to the
// nearer bound; an empty entry becomes the least value.
#include <QSpinBox>

namespace platform {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace platform
