#pragma once
// A spin box that takes any whole number as it is typed. An entry outside the range stays
// as typed until the box loses the focus (or Enter is pressed), and then moves to the
// nearer bound; an empty entry becomes the least value.
//
// A narrow box shows every digit of its widest value: its arrows are narrower than the
// style's, and its text is as large as the box's font allows while that value still fits.
#include <QSpinBox>

namespace platform {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitText();
};

} // namespace platform
