// The search run: the start command and page step, the poll tick, result page
// processing with number extraction, the stop command and the end step.
#include "app/Unit1.h"

#include "app/Forms.h"
#include "cleaner/DelIECache.h"
#include "core/Errors.h"
#include "core/IntConv.h"
#include "core/KeywordCross.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/LocalAddress.h"
#include "platform/ResultListModel.h"
#include "platform/StatusBar.h"
#include "platform/Text.h"
#include "platform/WebBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <QToolButton>
#include <QTableView>

using platform::fromCp936;
using platform::toCp936;

namespace {

// A page line is read back at most this many bytes long.
constexpr size_t MaxPageLineBytes = 4096;

// The result list as number extraction sees it. A page's rows are all in the list before
// anything is drawn again, so the view takes them in one batch and scrolls once to the
// last row added, whatever the page's count and the rows already listed.
class ResultListSink : public core::NumberSink {
public:
    explicit ResultListSink(TForm1& form) : form_(form) {}
    ~ResultListSink() override
    {
        if (!form_.ListModel->showAppended())
            return;
        // The view lays out new rows later, when it next draws; until then its scroll range
        // ends at the old last row and a scroll stops short. Laying out now takes the place
        // of that later layout, so the page still costs one.
        form_.ListView1->doItemsLayout();
        form_.ListView1->scrollTo(form_.ListModel->index(form_.ListModel->rowCount() - 1, 0),
                                  QAbstractItemView::EnsureVisible);
    }
    bool dedupeOn() override { return form_.CheckBox1->isChecked(); }
    const core::ResultRows& rows() const override { return form_.ListModel->rows(); }
    void appendRow(std::string_view number) override { form_.ListModel->append(number); }
    void foundCountChanged(int32_t foundCount) override
    {
        form_.StatusBar1->setPanelText(5, QString::number(foundCount));
    }

private:
    TForm1& form_;
};

// The page text as lines of code page 936 bytes, each cut to the buffer's line limit.
std::vector<std::string> pageLines(const std::string& text)
{
    std::vector<std::string> lines = core::MemoLines(text).lines();
    for (std::string& line : lines)
        if (line.size() > MaxPageLineBytes)
            line.resize(MaxPageLineBytes);
    return lines;
}

} // namespace

const core::Engine* TForm1::currentEngine() const { return core::FindEngine(toCp936(ComboBox1->currentText())); }

// ---- Start command and page step ------------------------------------------------------------

std::string TForm1::GetLocalIP()
{
    std::string result;
    for (const std::string& address : platform::localHostAddresses())
        result = address; // the last one counts
    return result;
}

void TForm1::N2Click()
{
    if (GetLocalIP() == "127.0.0.1") {
        platform::ShowInformation(QStringLiteral("您还没有连接到网上！"));
        return;
    }
    if (keywordLineCount() == 0)
        throw core::Exception("请先输入搜索关键字列表");
    if (Run.KeywordIndex == -1)
        Run.KeywordIndex = 0;

    QString answer = QString::number(Run.KeywordIndex);
    if (!platform::InputQuery(QStringLiteral("搜索参数设置"), QStringLiteral("请输入关键字搜索起始行数        "), answer))
        return;
    Run.KeywordIndex = core::StrToInt(platform::toUtf8(answer));
    if (Run.KeywordIndex < 0)
        Run.KeywordIndex = 0;
    if (Run.KeywordIndex != 0 && Run.KeywordIndex >= keywordLineCount()) {
        platform::ShowMessage(QStringLiteral("搜索起始行数超过关键字列表行数！"));
        Run.KeywordIndex = 0;
    }
    repaint();

    ListModel->clear();
    Run.PageLimit = 0;
    Run.Prefix1 = "13";
    Run.Prefix2 = "15";
    Run.Prefix3 = "18";

    const core::Engine* engine = currentEngine();
    Run.PageUrl = core::EncodeKeyword(engine, keywordLine(Run.KeywordIndex));
    Run.KeywordIndex += 1;
    core::BuildUrlStem(engine, Run.PageUrl, Run.UrlStem);
    if (engine)
        Run.PageCounter = engine->firstCounter;

    Run.StopRequested = false;
    Run.HasNextPage = true;
    Run.FoundCount = 0;
    Run.PageLines.clear();

    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(true);
    // Setting the interval restarts a running timer; a stopped run's wait goes on as it is.
    if (Timer1->interval() != Speed() * 1000)
        Timer1->setInterval(Speed() * 1000);

    StatusBar1->setPanelText(1, QString::number(keywordLineCount()));
    StatusBar1->setPanelText(5, QString::number(Run.FoundCount));
    setStatusText(QStringLiteral("清空IE数据..."));
    if (StartPauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(StartPauseMs));
    if (delform)
        delform->SpeedButton4->click();
    setStatusText(QStringLiteral("正在搜索..."));
    platform::swallow([this] { press(Button1); });
}

void TForm1::Button1Click()
{
    if (!Run.HasNextPage || Run.StopRequested) {
        press(BitBtn1);
        return;
    }
    BuildPageUrl(core::PageSuffix::FirstPage);
    LoadPage();
}

void TForm1::BuildPageUrl(core::PageSuffix suffix) { core::BuildPageUrl(currentEngine(), suffix, Run); }

void TForm1::LoadPage()
{
    StatusBar1->setPanelText(3, QString::number(Run.KeywordIndex));
    WebBrowser1->Tag = 0;
    platform::swallow([this] { WebBrowser1->Navigate(Run.PageUrl); });
    // Switching on a running timer must not restart its interval.
    if (!Timer1->isActive())
        Timer1->start();
}

// ---- Page wait ------------------------------------------------------------------------------

void TForm1::WebBrowser1DocumentComplete() { WebBrowser1->Tag = 9; }

void TForm1::Timer1Timer()
{
    if (!WebBrowser1->hasDocument())
        return;
    Timer1->stop();
    Timer1->setInterval(Speed() * 1000);
    Timer2->setInterval(Speed() * 15000);
    if (WebBrowser1->Tag != 0 || Run.WaitTicks >= 10) {
        Run.WaitTicks = 0;
        Form1->ProcessResultPage();
    } else {
        Run.WaitTicks += 1;
        Timer1->start();
    }
}

void TForm1::Timer2Timer()
{
    if (Run.PageCounter == Run.LastPageCounter)
        press(Button1);
    else
        Run.LastPageCounter = Run.PageCounter;
}

// ---- Result page processing -----------------------------------------------------------------

void TForm1::ProcessResultPage()
{
    if (!WebBrowser1->hasDocument()) {
        if (!Timer1->isActive())
            Timer1->start();
        return;
    }
    Memo1->clear();
    // A document without a body gives an empty text; one that does not answer at all
    // halts the run here, with the error shown.
    const std::optional<QString> body = WebBrowser1->bodyText(PageTextTimeoutMs);
    if (!body)
        throw core::Exception("Interface not supported");
    const QString& text = *body;
    Memo1->setPlainText(text);
    const std::vector<std::string> lines = pageLines(toCp936(text));

    Run.HasNextPage = false;
    const core::Engine* engine = currentEngine();
    if (engine) {
        if (core::TestNextPage(engine, lines))
            Run.HasNextPage = true;
        if (core::ApplyPageLimit(engine, Run.PageCounter, Run.PageLimit))
            Run.HasNextPage = false;
        Run.PageLines.insert(Run.PageLines.end(), lines.begin(), lines.end());
    }
    ExtractMobileNumbers();
    Run.PageLines.clear();

    if (Run.HasNextPage) {
        if (Run.StopRequested) {
            press(BitBtn1);
            return;
        }
        BuildPageUrl(core::PageSuffix::Later);
        LoadPage();
        return;
    }

    Run.PageCounter = 0;
    if (keywordLineCount() <= Run.KeywordIndex || Run.StopRequested) {
        press(BitBtn1);
        return;
    }
    Run.PageUrl = core::EncodeKeyword(engine, keywordLine(Run.KeywordIndex));
    Run.KeywordIndex += 1;
    core::BuildUrlStem(engine, Run.PageUrl, Run.UrlStem);
    BuildPageUrl(core::PageSuffix::Later);
    LoadPage();
}

void TForm1::ExtractMobileNumbers()
{
    ResultListSink sink(*this);
    core::ExtractMobileNumbers(Run, sink);
}

// ---- Stop command and end step --------------------------------------------------------------

void TForm1::N3Click()
{
    Run.StopRequested = true;
    setStatusText(QStringLiteral("终止搜索..."));
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(false);
    Timer2->stop();
}

void TForm1::BitBtn1Click()
{
    Timer1->stop();
    Timer2->stop();
    WriteProgressFile();
    setStatusText(QStringLiteral("搜索已经结束！"));
    Form1->repaint();
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(false);
}
