/*
 * Opens an address through Qt's desktop services, unless a hook is set, which then receives the
 * address instead.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {
ShellHook& hookStore()
{
    static ShellHook hook;
    return hook;
}
} // namespace

void openAddress(const QString& address)
{
    if (hookStore()) {
        hookStore()(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void setShellHook(ShellHook hook) { hookStore() = std::move(hook); }

} // namespace platform
