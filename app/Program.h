#pragma once
// The program's run, once its application object exists: main runs it, and so do the tests
// of how the program ends.
class QApplication;

// Names the application, sets up its title, fonts and translations, creates the four
// windows and shows the main window as the command line asks; runs the event loop until a
// confirmed exit (the window's, the tray's, or the session's end) ends it; then destroys
// the windows, which writes the keyword store. Gives the event loop's exit code.
int RunProgram(QApplication& app);
