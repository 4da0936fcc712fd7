/*
 * Ignores SIGXFSZ, so an oversized write returns an error instead.
 */
#include "platform/ProcessSignals.h"

#include <csignal>

namespace platform {

void ignoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace platform
