// The search run: start command, page step, poll tick, page processing, stop and end.
#include "app/Unit1.h"

void TForm1::N2Click() {}
void TForm1::N3Click() {}
void TForm1::Button1Click() {}
void TForm1::BitBtn1Click() {}
void TForm1::Timer1Timer() {}
void TForm1::Timer2Timer() {}
void TForm1::WebBrowser1DocumentComplete() {}
void TForm1::BuildPageUrl(core::PageSuffix) {}
void TForm1::LoadPage() {}
std::string TForm1::GetLocalIP() { return {}; }
void TForm1::ProcessResultPage() {}
void TForm1::ExtractMobileNumbers() {}
