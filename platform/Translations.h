#pragma once
// What Qt itself shows (file dialogs and their questions, standard buttons, the browser's
// menus) speaks the language of the user's desktop, as the platform's own dialogs would.
// The program's own texts are not translated: they stay as written, whatever the locale.
#include <QLocale>

namespace platform {

// Loads Qt's translations for locale, replacing those loaded before. Returns false when
// there are none for it: Qt then shows its own English texts.
bool installPlatformTranslations(const QLocale& locale = QLocale::system());

} // namespace platform
