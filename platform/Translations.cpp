/*
 * Loads Qt's own qtbase and qtwebengine catalogs for a locale from Qt's translations folder, and
 * keeps the translators in a static list so that a later call can remove them first.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace platform {

bool installPlatformTranslations(const QLocale& locale)
{
    // Installing a translator does not pass its ownership to Qt, so this list owns the translators
    // and keeps them alive while they are installed.
    static std::vector<std::unique_ptr<QTranslator>> installed;
    for (const auto& translator : installed)
        QCoreApplication::removeTranslator(translator.get());
    installed.clear();

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // Widgets and dialogs; the embedded browser's menus.
    for (const char* catalog : {"qtbase", "qtwebengine"}) {
        auto translator = std::make_unique<QTranslator>();
        // A catalog with no file for the locale is skipped; the result is true when at least one
        // loads.
        if (!translator->load(locale, QLatin1String(catalog), QStringLiteral("_"), folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        installed.push_back(std::move(translator));
        any = true;
    }
    return any;
}

} // namespace platform
