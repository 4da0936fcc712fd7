/*
 * Holds the four window references: CreateForms discards each new result and leaves the reference
 * to the window's own constructor, as TForm1's sets Form1.
 */
#include "app/Forms.h"

#include "app/Unit1.h"
#include "app/Unit4.h"
#include "cleaner/DelIECache.h"
#include "keywords/Unit3.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
Tdelform* delform = nullptr;

void CreateForms()
{
    new TForm1();
    new TForm2();
    new TForm3();
    new Tdelform();
}

void DestroyForms()
{
    delete delform;
    delete Form3;
    delete Form2;
    delete Form1;
}
