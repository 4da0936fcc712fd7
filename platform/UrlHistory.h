#pragma once
// The URL history object over the embedded browser's own profile: clearing it forgets the
// profile's visited links and the back/forward history of every page on that profile.
#include "core/UrlCacheWalk.h"

namespace platform {

// The registry the cleaner creates its history object from. It knows the URL history
// class only; creation fails while the program has no browser profile yet.
core::ClassRegistry& urlHistoryClasses();

} // namespace platform
