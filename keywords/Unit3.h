#pragma once
// The keyword list builder: crosses category phrases with number markers.
#include "platform/Dialogs.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    QLabel* Label1;
    QPlainTextEdit* Memo1; // category phrases
    QLabel* Label2;
    QPlainTextEdit* Memo2; // number markers
    QLabel* Label3;
    QPlainTextEdit* Memo3; // generated keyword lines
    QToolButton* SpeedButton2; // 创建
    QToolButton* SpeedButton3; // 启用
    QToolButton* SpeedButton1; // 保存
    // The save dialog's settings; its folder and file name are set anew at every save.
    platform::DialogRequest SaveDialog1;

    void SpeedButton2Click(); // 创建
    void SpeedButton1Click(); // 保存
    void SpeedButton3Click(); // 启用
    // Shows the window modally, normal, at its size and centred; returns when it closes.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
