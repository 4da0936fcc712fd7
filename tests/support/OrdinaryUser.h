#pragma once
#include <QString>

namespace testsupport {

// Runs one test of this test program again in a child process as an ordinary user (uid and
// gid 65534), for what the administrator's rights would hide. The program is run from a
// copy that user can reach. Gives the child's exit code, -1 when it did not finish; the
// child's output is passed on.
// With BrowserSandbox::On the embedded browser starts in its sandbox, as it does for that
// user outside the tests.
enum class BrowserSandbox { AsTheTestsRun, On };
int rerunAsOrdinaryUser(const QString& testName, BrowserSandbox sandbox = BrowserSandbox::AsTheTestsRun);

} // namespace testsupport
