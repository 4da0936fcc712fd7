#pragma once
// The embedded browser as the search run uses it: Navigate, whether a document exists,
// the body's visible text, and a DocumentComplete signal for every completed load.
// Runs on the program's own browser profile (BrowserProfile.h).
#include <QString>
#include <QWebEngineView>
#include <optional>
#include <string>

namespace platform {

class WebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // General-purpose integer; the search run keeps its document-complete flag here.
    int Tag = 0;

    // Hands the address (code page 936 bytes; bytes outside ASCII, blanks and a '%' that
    // starts no %XX are sent percent-encoded, byte for byte) to the browser and returns at
    // once. An address without a scheme is taken as http. Raises core::Exception when the
    // address cannot be taken (empty, or no valid address), after showing an empty document
    // in its place (which completes like any page).
    void Navigate(const std::string& address);

    // The browser holds a document: a navigation has committed (its answer began to
    // arrive) or a load has finished, at least once.
    bool hasDocument() const;

    // The visible text of the document's body, lines separated by "\n" (CR LF and lone CR
    // made "\n"). A document without a body gives an empty text. Waits for the page's
    // answer in a local event loop, at most timeoutMs; nullopt when there is no document
    // or no answer came.
    std::optional<QString> bodyText(int timeoutMs = 15000);

    // Makes the browser's drawing surface now, before the window that holds it first shows.
    // Made at that showing instead, it changes the kind of surface the window needs: the
    // window is then made anew and loses the state it was shown in (maximised). Loads nothing.
    void prepareSurface();

    // A frame inside the page has completed.
    void frameCompleted();

Q_SIGNALS:
    // Once for every completed load (success or error page), also for pages the user
    // opens by hand, and once for every frame inside a page that completes.
    void DocumentComplete();

private:
    bool hasDocument_ = false;
};

} // namespace platform
