#pragma once
// The embedded browser's own profile: its disk cache, history and storage live under the
// user's cache folder, apart from every other browser on the machine. The cleaner clears
// this profile and nothing else.
#include <QString>

class QWebEngineProfile;

namespace platform {

// Created on first use, kept until the program ends.
QWebEngineProfile* browserProfile();
// The profile's disk cache folder and storage folder.
QString browserCachePath();
QString browserStoragePath();
// True once browserProfile() has created the profile.
bool browserProfileExists();

} // namespace platform
