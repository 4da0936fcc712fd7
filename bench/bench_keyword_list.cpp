// A keyword step reads the keyword list's line count and one line, as the start command
// and page processing do, with 10 or 300 000 lines in the list; and the one-off cost of
// working the lines out again after the list was edited.
#include "app/Unit1.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TForm1> windowWithKeywords(int lines)
{
    auto form = std::make_unique<TForm1>();
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("深圳 机械 %1 手机:\n").arg(i);
    form->Memo2->setPlainText(text);
    return form;
}

void BM_KeywordStep(benchmark::State& st)
{
    const int lines = static_cast<int>(st.range(0));
    auto form = windowWithKeywords(lines);
    form->keywordLineCount(); // the first read after the edit works the lines out
    int index = 0;
    for (auto _ : st) {
        if (form->keywordLineCount() <= index)
            index = 0;
        benchmark::DoNotOptimize(form->keywordLine(index));
        ++index;
    }
}
BENCHMARK(BM_KeywordStep)->Arg(10)->Arg(300000)->Unit(benchmark::kMicrosecond);

// A line added by hand, then the next step's read.
void BM_FirstStepAfterAnEdit(benchmark::State& st)
{
    const int lines = static_cast<int>(st.range(0));
    auto form = windowWithKeywords(lines);
    for (auto _ : st) {
        st.PauseTiming();
        QTextCursor cursor(form->Memo2->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
        st.ResumeTiming();
        benchmark::DoNotOptimize(form->keywordLine(form->keywordLineCount() - 1));
    }
}
BENCHMARK(BM_FirstStepAfterAnEdit)->Arg(10)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
