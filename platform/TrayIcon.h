#pragma once
// The notification-area icon: the program icon with a hint, a popup menu on the right
// button, a Click signal on the left. Where the desktop has no notification area the
// icon simply does not show and the program runs on.
#include <QIcon>
#include <QObject>
#include <optional>

class QMenu;
class QSystemTrayIcon;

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
    bool available() const;
    // Tests decide whether the desktop has a notification area; nullopt asks the desktop.
    static void setAvailableOverride(std::optional<bool> available);

Q_SIGNALS:
    void Click();

private:
    QSystemTrayIcon* icon_;
};

} // namespace platform
