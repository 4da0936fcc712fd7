// The About window, the keyword list builder and the commands that open the maker's pages.
#include "app/Unit1.h"

void TForm1::N15Click() {}

void TForm1::N14Click() {}

void TForm1::SpeedButton4Click() {}

void TForm1::N20Click() {}
