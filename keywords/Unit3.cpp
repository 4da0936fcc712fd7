#include "keywords/Unit3.h"

#include "app/Forms.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    Form3 = this;
    setWindowTitle(QStringLiteral("创建关键词列表文件"));
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}
