#include "platform/WebBrowser.h"

#include "platform/BrowserProfile.h"

#include <QWebEnginePage>

namespace platform {

WebBrowser::WebBrowser(QWidget* parent) : QWebEngineView(parent)
{
    setPage(new QWebEnginePage(browserProfile(), this));
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { Q_EMIT DocumentComplete(); });
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const std::string& address)
{
    hasDocument_ = true;
    load(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::TolerantMode));
}

bool WebBrowser::hasDocument() const { return hasDocument_; }

std::optional<QString> WebBrowser::bodyText(int) { return std::nullopt; }

} // namespace platform
