// The About window, the keyword list builder and the commands that open the maker's pages.
#include "app/Unit1.h"

#include "app/ContactSettings.h"
#include "app/Forms.h"
#include "app/Unit4.h"
#include "keywords/Unit3.h"
#include "platform/Shell.h"

void TForm1::N15Click()
{
    // The tray menu stays usable while the About window is open: bring that one forward
    // instead of opening a second.
    if (Form2->isVisible()) {
        Form2->raise();
        Form2->activateWindow();
        return;
    }
    Form2->ShowModal();
}

void TForm1::N14Click() { platform::openAddress(QStringLiteral("mailto:") + contact::ContactMail); }

void TForm1::SpeedButton4Click() { platform::openAddress(contact::HomePage); }

void TForm1::N20Click() { Form3->ShowModal(); }
