/*
 * Drives whole search runs in the program's main window. The shared fake engine server is made on
 * first use and the browser is routed to it. The harness constructor makes sure the server exists
 * before the forms are created. Tests fill the window's controls, serve pages and press the search
 * button with the prompt's answer already set. They then wait for the button and timer and read
 * the result list and status bar. runAddresses builds the addresses a run should request, for
 * comparison with what the server recorded.
 */
#include "support/SearchRunHarness.h"

#include "app/Forms.h"
#include "app/Unit1.h"
#include "core/SearchRunState.h"
#include "platform/LocalAddress.h"
#include "platform/ResultListModel.h"
#include "platform/StatusBar.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace testsupport {

FakeEngineServer& engineServer()
{
    // Created once and never deleted, so it lives for the whole program. routeBrowser runs before
    // any test can make the browser send a request.
    static FakeEngineServer* server = [] {
        auto* s = new FakeEngineServer();
        s->routeBrowser();
        return s;
    }();
    return *server;
}

std::string keywordBytes(const QString& line) { return platform::toCp936(line); }

std::vector<std::vector<std::string>> runAddresses(const core::Engine& engine, const std::vector<std::string>& keywords,
                                                   const std::vector<int>& pagesPerKeyword, int startLine)
{
    std::vector<std::vector<std::string>> result;
    core::SearchRunState run;
    // Keywords before startLine give no entry, so result[0] belongs to keywords[startLine].
    // pagesPerKeyword uses the same absolute index k. Example: with startLine 1 and three
    // keywords, pagesPerKeyword {x, 2, 1} gives two lists. Keyword 1 gets 2 addresses, counting
    // from firstCounter, the first with the FirstPage suffix. Keyword 2 gets 1 address, counting
    // from 0.
    for (size_t k = static_cast<size_t>(startLine); k < keywords.size(); ++k) {
        const bool first = k == static_cast<size_t>(startLine);
        // One run state is carried through the pages of a keyword. Only the counter is reset when
        // a new keyword starts.
        run.PageCounter = first ? engine.firstCounter : 0;
        core::BuildUrlStem(&engine, core::EncodeKeyword(&engine, keywords[k]), run.UrlStem);
        std::vector<std::string> pages;
        for (int p = 0; p < pagesPerKeyword[k]; ++p) {
            core::BuildPageUrl(&engine, first && p == 0 ? core::PageSuffix::FirstPage : core::PageSuffix::Later, run);
            pages.push_back(run.PageUrl);
        }
        result.push_back(pages);
    }
    return result;
}

QString nextPageLine(const core::Engine& engine)
{
    // Engines 1, 2, 3, 5, 6 and 9 get their own line; every other index gets the default.
    switch (engine.index) {
    case 1: return QStringLiteral("<<上一页 [1] 2 3 下一页>>");
    case 2: return QStringLiteral("1 2 3 下一页>相关搜索");
    case 3: return QStringLiteral("1 [2] 3 4 下一页");
    case 5: return QStringLiteral("[1] 2 3 ] 下一页");
    case 6: return QStringLiteral("1 2 3 下一页> 末页");
    case 9: return QStringLiteral("[1] 2 ] 下一页 尾页");
    default: return QStringLiteral("1 2 3 下一页");
    }
}

SearchRunHarness::SearchRunHarness()
{
    // Makes sure the proxy is set before CreateForms can start the browser.
    engineServer();
    // On a machine without a network interface the start command would refuse every run;
    // the runs here only need one to be there.
    if (platform::localHostAddresses() == std::vector<std::string>{"127.0.0.1"})
        platform::setLocalHostAddressesOverride(std::vector<std::string>{"192.0.2.10"});
    CreateForms();
    form_ = Form1;
    form_->StartPauseMs = 0;
    // Each harness starts at speed 1, whatever an earlier test set.
    form_->SpinEdit1->setValue(1);
}

SearchRunHarness::~SearchRunHarness()
{
    // The server is cleared and its held answers are released before DestroyForms, so no request
    // waits while the forms are torn down.
    engineServer().setPages({});
    engineServer().clear();
    // A page left waiting would keep the browser's page busy while it is torn down.
    engineServer().releaseHeldAnswers();
    DestroyForms();
    platform::setLocalHostAddressesOverride(std::nullopt);
}

// The lines go into the memo joined by '\n'.
void SearchRunHarness::setKeywords(const QStringList& lines) { form_->Memo2->setPlainText(lines.join(QLatin1Char('\n'))); }

// The selector is given as code page 936 bytes and turned into text for the box.
void SearchRunHarness::setEngine(const std::string& selector) { form_->ComboBox1->setEditText(platform::fromCp936(selector)); }

void SearchRunHarness::setSpeed(int seconds) { form_->SpinEdit1->setValue(seconds); }

void SearchRunHarness::setDedupe(bool on) { form_->CheckBox1->setChecked(on); }

// The map is copied into the page function. An address must match the browser's request exactly,
// otherwise the answer is the default FakePage. clear() first, so the recorded addresses start
// empty for each new set of pages.
void SearchRunHarness::servePages(const std::map<QByteArray, FakePage>& pages)
{
    engineServer().clear();
    engineServer().setPages([pages](const QByteArray& address) {
        auto it = pages.find(address);
        return it == pages.end() ? FakePage{} : it->second;
    });
}

// The answer is set before the click that shows the prompt. A null string cancels; an empty but
// non-null string answers Ok with empty text.
void SearchRunHarness::start(const QString& answer)
{
    if (answer.isNull())
        dialogs_.answer(platform::DialogResult::Cancel);
    else
        dialogs_.answer(platform::DialogResult::Ok, answer);
    form_->SpeedButton2->click();
}

bool SearchRunHarness::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool SearchRunHarness::waitForEnd(int timeoutMs)
{
    // The run counts as ended only when the button is enabled again and Timer1 has stopped.
    return waitFor([this] { return form_->SpeedButton2->isEnabled() && !form_->Timer1->isActive(); }, timeoutMs);
}

// Collects the display text of column 0 of every row, in order.
QStringList SearchRunHarness::rows() const
{
    QStringList out;
    for (int i = 0; i < form_->ListModel->rowCount(); ++i)
        out << form_->ListModel->data(form_->ListModel->index(i, 0), Qt::DisplayRole).toString();
    return out;
}

QString SearchRunHarness::panel(int index) const { return form_->StatusBar1->panelText(index); }

} // namespace testsupport
