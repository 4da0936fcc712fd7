#include "platform/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace platform {
namespace {
std::optional<bool>& availableOverride()
{
    static std::optional<bool> available;
    return available;
}

// How soon a notification area that came or went is noticed.
constexpr int WatchIntervalMs = 1000;
} // namespace

void TrayIcon::setAvailableOverride(std::optional<bool> available) { availableOverride() = available; }

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)), watch_(new QTimer(this))
{
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT Click();
    });
    watch_->setInterval(WatchIntervalMs);
    watch_->setTimerType(Qt::VeryCoarseTimer);
    connect(watch_, &QTimer::timeout, this, &TrayIcon::watchAvailability);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon& icon) { icon_->setIcon(icon); }

void TrayIcon::setHint(const QString& hint) { icon_->setToolTip(hint); }

void TrayIcon::setPopupMenu(QMenu* menu) { icon_->setContextMenu(menu); }

void TrayIcon::show()
{
    // Shown also while the desktop has no notification area: Qt docks a shown icon in one
    // that appears later, and again in one that is restarted.
    icon_->show();
    wasAvailable_ = available();
    watch_->start();
}

bool TrayIcon::available() const
{
    return availableOverride().value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::watchAvailability()
{
    const bool now = available();
    if (now == wasAvailable_)
        return;
    wasAvailable_ = now;
    Q_EMIT AvailableChanged(now);
}

} // namespace platform
