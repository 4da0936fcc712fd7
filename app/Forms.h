#pragma once
// The four windows, created once at start in this order and reached through these
// references.
class TForm1;
class TForm2;
class TForm3;
class Tdelform;

extern TForm1* Form1;   // main window
extern TForm2* Form2;   // About window
extern TForm3* Form3;   // keyword list builder
extern Tdelform* delform; // browser history cleaner, never shown

// The application title: task bar text and caption of the plain and error boxes.
inline constexpr const char* ApplicationTitle = "『觅豹手机搜索』 V2.2";

// Creates the four windows in order and sets the references; the caller shows Form1.
void CreateForms();
// Destroys them in reverse order (running the main window's destroy handler).
void DestroyForms();
