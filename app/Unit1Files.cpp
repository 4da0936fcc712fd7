// "保存" and "合并": the result list and number list files.
#include "app/Unit1.h"

void TForm1::N5Click() {}

void TForm1::SpeedButton1Click() {}
