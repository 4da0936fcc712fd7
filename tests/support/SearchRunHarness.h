#pragma once
// Whole search runs for tests: the program's four windows in a temporary program folder,
// the embedded browser routed to the fake engine server, dialogs answered by the test.
#include "support/Dialogs.h"
#include "support/FakeEngineServer.h"
#include "support/TempFolder.h"

#include "core/Engines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TForm1;

namespace testsupport {

// The one fake engine server of the test program; the browser is routed to it before its
// first request.
FakeEngineServer& engineServer();

// The addresses a run forms for the keywords of a list, as the program's own rules build
// them, page by page: pagesPerKeyword[i] pages for keyword i, the run's first keyword from
// the engine's first counter, later ones from 0.
std::vector<std::vector<std::string>> runAddresses(const core::Engine& engine, const std::vector<std::string>& keywords,
                                                   const std::vector<int>& pagesPerKeyword, int startLine = 0);

// A line that passes the engine's next-page test.
QString nextPageLine(const core::Engine& engine);

class SearchRunHarness {
public:
    SearchRunHarness();
    ~SearchRunHarness();

    TForm1* form() const { return form_; }
    TempFolder& folder() { return folder_; }
    DialogRecorder& dialogs() { return dialogs_; }
    FakeEngineServer& server() { return engineServer(); }

    // Keyword lines (UTF-8), engine box text, speed, duplicate switch.
    void setKeywords(const QStringList& lines);
    void setEngine(const std::string& selector);
    void setSpeed(int seconds);
    void setDedupe(bool on);
    // Serves pages by the address the browser asks for; anything else gets an empty page.
    void servePages(const std::map<QByteArray, FakePage>& pages);

    // Presses "搜索" and answers the start-line prompt with answer (or cancels it when
    // answer is null).
    void start(const QString& answer = QStringLiteral("0"));
    // Waits until "搜索" is enabled again (the run ended) or timeoutMs passed.
    bool waitForEnd(int timeoutMs);
    bool waitFor(const std::function<bool()>& condition, int timeoutMs);

    QStringList rows() const;
    QString panel(int index) const;
    QByteArray progressFile() { return folder_.read(QStringLiteral("vaxophonescan.ini")); }

private:
    TempFolder folder_;
    DialogRecorder dialogs_;
    TForm1* form_ = nullptr;
};

// Code page 936 bytes of a UTF-8 keyword line.
std::string keywordBytes(const QString& line);

} // namespace testsupport
