#pragma once
// The maker's contacts, shown in the caption, the status bar and the About window, and
// opened by the link commands.
#include <QString>

namespace contact {

inline const QString HomePage = QStringLiteral("http://www.cenmiao.net");
inline const QString Telephone = QStringLiteral("0755-83860000");
inline const QString SupportQQ = QStringLiteral("86880000");
inline const QString Messenger = QStringLiteral("support@cenmiao.net");
inline const QString WebSite = QStringLiteral("http://www.cenmiao.com");
inline const QString SecondWebAddress = QStringLiteral("http://soft.cenmiao.net");
inline const QString ContactMail = QStringLiteral("service@cenmiao.net");
inline const QString AboutMail = QStringLiteral("about@cenmiao.net");

} // namespace contact
