#include "app/Unit4.h"

#include "app/Forms.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    Form2 = this;
    setWindowTitle(QStringLiteral("关于本软件"));
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}
