/*
 * Creates the embedded browser's one named profile on first request and hands back the same
 * pointer afterwards. profileStore holds that pointer, which browserProfile fills and
 * browserProfileExists reads. The cache and storage folders both sit under one base folder taken
 * from the user's cache location.
 */
#include "platform/BrowserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace platform {
namespace {

QWebEngineProfile*& profileStore()
{
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

QString baseFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // With no writable cache location known, the system's temporary folder is used, so both
    // folders still get a common base.
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/mobilesearch");
}

} // namespace

QString browserCachePath() { return baseFolder() + QStringLiteral("/browser-cache"); }

QString browserStoragePath() { return baseFolder() + QStringLiteral("/browser-storage"); }

bool browserProfileExists() { return profileStore() != nullptr; }

QWebEngineProfile* browserProfile()
{
    QWebEngineProfile*& profile = profileStore();
    if (!profile) {
        // Both folders are made before the profile is pointed at them; mkpath also succeeds when
        // they already exist.
        QDir().mkpath(browserCachePath());
        QDir().mkpath(browserStoragePath());
        // A named profile keeps its cache on disk; parented to the application so it
        // outlives every page that uses it.
        profile = new QWebEngineProfile(QStringLiteral("search"), QCoreApplication::instance());
        profile->setCachePath(browserCachePath());
        profile->setPersistentStoragePath(browserStoragePath());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return profile;
}

} // namespace platform
