#pragma once
// The notification-area icon: the program icon with a hint, a popup menu on the right
// button, a Click signal on the left. Once shown it stands in the desktop's notification
// area whenever there is one: a panel that starts after the program, or is restarted,
// takes the icon too. Where there is none the program runs on without it.
#include <QIcon>
#include <QObject>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace platform {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;
    void setIcon(const QIcon& icon);
    void setHint(const QString& hint);
    void setPopupMenu(QMenu* menu);
    void show();
    // Whether the desktop has a notification area now, which then holds the icon.
    bool available() const;
    // Tests decide whether the desktop has a notification area; nullopt asks the desktop.
    static void setAvailableOverride(std::optional<bool> available);

Q_SIGNALS:
    void Click();
    // The notification area came or went: a panel started, ended or crashed.
    void AvailableChanged(bool available);

private:
    void watchAvailability();
    QSystemTrayIcon* icon_;
    QTimer* watch_;
    bool wasAvailable_ = false;
};

} // namespace platform
