#pragma once

namespace platform {

// A write past the file size limit (ulimit -f) fails with its error, shown or swallowed as
// any failed write is, instead of ending the program with a run's unsaved numbers.
void ignoreFileSizeLimitSignal();

} // namespace platform
