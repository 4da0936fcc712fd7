#pragma once
// The About window: name, version, emblem and three links to the maker.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class HyperLink;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    QFrame* Panel1;
    QLabel* ProgramIcon; // the maker's emblem, 66 x 46
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Image1; // banner line naming the maker, 188 x 18
    platform::HyperLink* cwHyperLink1; // web site
    platform::HyperLink* cwHyperLink3; // home page caption, second web address target
    platform::HyperLink* cwHyperLink2; // QQ and telephone, About mail target
    QPushButton* OKButton;

    void OKButtonClick();
    // Shows the window modally, normal, at its size and centred; returns when it closes.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
