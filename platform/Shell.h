#pragma once
// Opening an address in the user's default program: the browser for a web address, the
// mail program with a new message for a "mailto:" link.
#include <QString>
#include <functional>

namespace platform {

// Hands the address to the desktop; the outcome is not looked at and nothing is shown.
void openAddress(const QString& address);

// While a hook is set nothing is opened: the hook receives each address instead.
using ShellHook = std::function<void(const QString& address)>;
void setShellHook(ShellHook hook);

} // namespace platform
