// One result page through number extraction, with the duplicate switch on, against a
// result list that already holds 0, 10 000 or 100 000 rows: the rule alone, and through
// the main window's real result list and model, shown on an offscreen screen. Also one
// page that lists 50 000 numbers.
#include "app/Unit1.h"
#include "core/Cp936.h"
#include "core/NumberScan.h"
#include "platform/ResultListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// About forty lines as a result page's body text reads: titles, snippets with numbers,
// addresses, the pager.
std::vector<std::string> resultPage()
{
    const char* snippets[] = {
        "深圳市宝安区机械设备有限公司 - 联系人：张先生 手机：%s 电话：0755-27654321",
        "专业生产各类工业机械手，欢迎来电咨询 %s 或 %s，地址：深圳市龙岗区布吉镇",
        "2013年最新供应信息 | 价格面议 | 联系方式 %s（李小姐）QQ：12345678",
        "机械加工 数控车床 铣床 磨床 二手设备回收 手机:%s 传真:0755-28888888",
        "深圳 机械 手机: 找到相关网页约 1,230,000 篇，用时 0.021 秒",
        "百度快照 - 类似结果 - www.example-jixie.com/contact.html 2013-5-12",
        "本公司长期收购各类旧机械设备，上门估价，现金交易。业务热线：%s %s %s",
        "＊＊精密模具厂＊＊ 招聘机械工程师，待遇从优，有意者请联系 %s 王经理",
    };
    std::mt19937 random(7);
    auto number = [&](int prefix) {
        static const char* prefixes[] = {"13", "15", "18"};
        std::string n = prefixes[prefix % 3];
        for (int i = 0; i < 9; ++i)
            n += static_cast<char>('0' + random() % 10);
        return n;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 38; ++i) {
        char buffer[512];
        const std::string a = number(i), b = number(i + 1), c = number(i + 2);
        std::snprintf(buffer, sizeof buffer, snippets[i % 8], a.c_str(), b.c_str(), c.c_str());
        lines.push_back(core::utf8ToCp936(buffer));
    }
    lines.push_back(core::utf8ToCp936("<<上一页 [1] 2 3 4 5 6 7 8 9 10 下一页>>"));
    lines.push_back(core::utf8ToCp936("©2013 Baidu 使用百度前必读"));
    return lines;
}

class ListSink : public core::NumberSink {
public:
    core::ResultRows list;
    bool dedupeOn() override { return true; }
    const core::ResultRows& rows() const override { return list; }
    void appendRow(std::string_view number) override { list.append(number); }
    void foundCountChanged(int32_t) override {}
};

// Rows that match nothing on the page (they begin with 14), plus a few of the page's numbers.
core::ResultRows listedRows(size_t count, const std::vector<std::string>& page)
{
    core::ResultRows rows;
    std::mt19937 random(11);
    std::vector<std::string> onPage;
    core::ScanMobileNumbers(page, "13", "15", "18", [&](std::string_view n) { onPage.emplace_back(n); });
    for (size_t i = 0; i < count; ++i) {
        if (count > 0 && i % (count / 4 + 1) == 0 && !onPage.empty())
            rows.append(onPage[i % onPage.size()]);
        else
            rows.append("14" + std::to_string(100000000 + random() % 900000000));
    }
    return rows;
}

void BM_ExtractMobileNumbers(benchmark::State& st)
{
    const std::vector<std::string> page = resultPage();
    const core::ResultRows listed = listedRows(static_cast<size_t>(st.range(0)), page);
    core::SearchRunState run;
    // GCC 12 at -O3 reports a false -Wmaybe-uninitialized inside libstdc++ for a literal
    // assigned to a new std::string (its short-string buffer is not read before written).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    run.Prefix1 = "13";
    run.Prefix2 = "15";
    run.Prefix3 = "18";
#pragma GCC diagnostic pop
    ListSink sink;
    size_t appended = 0;
    for (auto _ : st) {
        st.PauseTiming();
        sink.list = listed;
        run.PageLines = page;
        st.ResumeTiming();
        core::ExtractMobileNumbers(run, sink);
        appended = sink.list.size() - listed.size();
    }
    st.counters["appended"] = static_cast<double>(appended);
}
BENCHMARK(BM_ExtractMobileNumbers)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ScanOnly(benchmark::State& st)
{
    const std::vector<std::string> page = resultPage();
    size_t found = 0;
    for (auto _ : st) {
        found = 0;
        core::ScanMobileNumbers(page, "13", "15", "18", [&](std::string_view) { ++found; });
        benchmark::DoNotOptimize(found);
    }
    st.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanOnly)->Unit(benchmark::kMicrosecond);

// The main window, shown, with its result list filled to a given number of rows.
class Window {
public:
    Window() : form(std::make_unique<TForm1>())
    {
        form->CheckBox1->setChecked(true);
        form->Run.Prefix1 = "13";
        form->Run.Prefix2 = "15";
        form->Run.Prefix3 = "18";
        form->resize(800, 600);
        form->show();
        QApplication::processEvents();
    }
    void fill(size_t rows)
    {
        form->ListModel->clear();
        std::mt19937 random(11);
        for (size_t i = 0; i < rows; ++i)
            form->ListModel->append("14" + std::to_string(100000000 + random() % 900000000));
        form->ListModel->showAppended();
        QApplication::processEvents();
    }
    // One page through extraction and the repaint that follows it.
    void process(const std::vector<std::string>& page)
    {
        form->Run.PageLines = page;
        form->ExtractMobileNumbers();
        form->Run.PageLines.clear();
        QApplication::processEvents();
    }
    std::unique_ptr<TForm1> form;
};

void BM_ExtractThroughTheResultList(benchmark::State& st)
{
    const std::vector<std::string> page = resultPage();
    const size_t listed = static_cast<size_t>(st.range(0));
    Window window;
    size_t appended = 0;
    for (auto _ : st) {
        st.PauseTiming();
        window.fill(listed);
        st.ResumeTiming();
        window.process(page);
        appended = window.form->ListModel->rows().size() - listed;
    }
    st.counters["appended"] = static_cast<double>(appended);
    st.counters["per_number_us"] = benchmark::Counter(static_cast<double>(appended) * st.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractThroughTheResultList)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(50);

// One page listing 50 000 different numbers, one to a line, into an empty list.
void BM_PageOfFiftyThousandNumbers(benchmark::State& st)
{
    std::vector<std::string> page;
    for (int i = 0; i < 50000; ++i)
        page.push_back("王经理 13" + std::to_string(100000000 + i * 7));
    Window window;
    for (auto _ : st) {
        st.PauseTiming();
        window.fill(0);
        st.ResumeTiming();
        window.process(page);
    }
    st.counters["rows"] = static_cast<double>(window.form->ListModel->rows().size());
}
BENCHMARK(BM_PageOfFiftyThousandNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
