#include "platform/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {
namespace {
std::optional<bool>& availableOverride()
{
    static std::optional<bool> available;
    return available;
}
} // namespace

void TrayIcon::setAvailableOverride(std::optional<bool> available) { availableOverride() = available; }

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this))
{
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT Click();
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon& icon) { icon_->setIcon(icon); }

void TrayIcon::setHint(const QString& hint) { icon_->setToolTip(hint); }

void TrayIcon::setPopupMenu(QMenu* menu) { icon_->setContextMenu(menu); }

void TrayIcon::show()
{
    if (available())
        icon_->show();
}

bool TrayIcon::available() const
{
    return availableOverride().value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

} // namespace platform
