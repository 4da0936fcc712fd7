// The merge against GNU sort -f -u on the same files: ten number lists of 200 000 lines,
// 11-digit mobile numbers, about half of them repeated across the files. Goal: the merge at
// least as fast as sort in the same locale.
#include "core/LocaleCompare.h"
#include "core/NumberListMerge.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 10;
constexpr int LinesPerFile = 200000;

// Built once and kept for the whole run, so the temporary folder and every file in it last until
// the process exits, when QTemporaryDir removes them.
struct Data {
    QTemporaryDir dir;
    std::vector<std::string> numberLists;
    std::vector<std::string> textLists; // the same numbers behind a name: the collator's path
    std::vector<std::string> textListsUtf8; // the same lines in UTF-8, for sort
    std::string output;
    std::string systemLocale;  // the locale the environment gives, as sort sees it
    // When this stays empty, localedef failed and the two zh_CN sort benchmarks skip instead of
    // running.
    std::string chineseLocPath; // a compiled zh_CN.UTF-8 for sort, or empty

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
};

// Nine digits follow the prefix, from 100000000 to 999999999, so each number has 11 digits; for
// example "13" with rng() % 900000000 == 0 gives "13100000000".
std::string number(std::mt19937_64& rng)
{
    static const char* const prefixes[] = {"13", "15", "18"};
    std::string s = prefixes[rng() % 3];
    s += std::to_string(100000000 + rng() % 900000000);
    return s;
}

const Data& data()
{
    // The first call writes every file. Each benchmark calls data() while building the arguments
    // to runMerge or runSort, before the timed loop starts, so writing the files is never timed.
    static std::unique_ptr<Data> d = [] {
        auto d = std::make_unique<Data>();
        std::mt19937_64 rng(2024);
        // The pool has 10 × 200 000 / 4 = 500 000 numbers. Each line takes a number from this pool
        // when rng() & 1 is set, so about half the lines can repeat across files.
        std::vector<std::string> shared(FileCount * LinesPerFile / 4);
        for (auto& n : shared)
            n = number(rng);
        // 张, 李, 王, 刘, 陈 in code page 936 and in UTF-8.
        static const char* const names[] = {"\xD5\xC5", "\xC0\xEE", "\xCD\xF5", "\xC1\xF5", "\xB3\xC2"};
        static const char* const namesUtf8[] = {"张", "李", "王", "刘", "陈"};
        for (int f = 0; f < FileCount; ++f) {
            const std::string name = d->path("list" + std::to_string(f) + ".txt");
            const std::string textName = d->path("text" + std::to_string(f) + ".txt");
            // The CRLF endings match the line form the merge reads in the other benchmarks.
            std::ofstream out(name, std::ios::binary);
            const std::string utf8Name = d->path("utf8-" + std::to_string(f) + ".txt");
            std::ofstream text(textName, std::ios::binary);
            std::ofstream utf8(utf8Name, std::ios::binary);
            for (int i = 0; i < LinesPerFile; ++i) {
                const std::string n = (rng() & 1) ? shared[rng() % shared.size()] : number(rng);
                out << n << "\r\n";
                // Only the first tenth of each file, 20 000 lines, also goes to the named lists.
                // Both encodings get the same name and number, so the merge and sort order the
                // same lines.
                if (i < LinesPerFile / 10) {
                    const auto who = rng() % 5;
                    text << names[who] << ' ' << n << "\r\n";
                    utf8 << namesUtf8[who] << ' ' << n << "\r\n";
                }
            }
            d->numberLists.push_back(name);
            d->textLists.push_back(textName);
            d->textListsUtf8.push_back(utf8Name);
        }
        d->output = d->path("merged.txt");
        // setlocale with "" returns the locale that the environment names. The process is then set
        // back to "C", so later code does not run in the environment's locale.
        const char* locale = std::setlocale(LC_ALL, "");
        d->systemLocale = locale ? locale : "C";
        std::setlocale(LC_ALL, "C");
        const std::string locPath = d->path("locales");
        // localedef compiles the locale into the temporary folder, so no system-wide zh_CN is
        // needed. Its output is discarded, and only the exit status decides whether the path is
        // kept.
        const std::string compile = "mkdir -p '" + locPath + "' && localedef -i zh_CN -f UTF-8 '" + locPath +
                                    "/zh_CN.UTF-8' >/dev/null 2>&1";
        if (std::system(compile.c_str()) == 0)
            d->chineseLocPath = locPath;
        return d;
    }();
    return *d;
}

void runSort(benchmark::State& state, const std::vector<std::string>& inputs, const std::string& env)
{
    // With -f, sort folds case; with -u, it keeps one of each set of lines it finds equal. Its -o
    // target is the merge's output file, so each iteration overwrites it.
    std::string command = env + " sort -f -u";
    for (const auto& input : inputs)
        command += " '" + input + "'";
    command += " -o '" + data().output + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sort failed");
}

void runMerge(benchmark::State& state, const std::vector<std::string>& inputs, const QLocale& locale)
{
    // The comparison is built before the loop, so only the merge is timed. The line count reported
    // comes from the last iteration.
    const core::LocaleCompare order(locale);
    size_t lines = 0;
    for (auto _ : state)
        lines = core::mergeNumberListFiles(inputs, data().output, order).lineCount;
    state.counters["lines"] = double(lines);
}

void BM_MergeNumbers_SystemLocale(benchmark::State& state) { runMerge(state, data().numberLists, QLocale()); }
void BM_SortNumbers_SystemLocale(benchmark::State& state)
{
    runSort(state, data().numberLists, "LC_ALL='" + data().systemLocale + "'");
}

void BM_MergeNumbers_zh_CN(benchmark::State& state) { runMerge(state, data().numberLists, QLocale("zh_CN")); }
void BM_SortNumbers_zh_CN(benchmark::State& state)
{
    if (data().chineseLocPath.empty()) {
        state.SkipWithError("no zh_CN.UTF-8 locale could be compiled");
        return;
    }
    // LOCPATH makes sort find the locale compiled above in place of the system's locales.
    runSort(state, data().numberLists, "LOCPATH='" + data().chineseLocPath + "' LC_ALL=zh_CN.UTF-8");
}

// Lines that are not plain numbers go through the collator's sort keys.
void BM_MergeNamedLines_zh_CN(benchmark::State& state) { runMerge(state, data().textLists, QLocale("zh_CN")); }
void BM_SortNamedLines_zh_CN(benchmark::State& state)
{
    if (data().chineseLocPath.empty()) {
        state.SkipWithError("no zh_CN.UTF-8 locale could be compiled");
        return;
    }
    runSort(state, data().textListsUtf8, "LOCPATH='" + data().chineseLocPath + "' LC_ALL=zh_CN.UTF-8");
}

} // namespace

// Real time is measured because sort runs in child processes, whose CPU time the benchmark's own
// CPU clock does not count.
BENCHMARK(BM_MergeNumbers_SystemLocale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SortNumbers_SystemLocale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeNumbers_zh_CN)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SortNumbers_zh_CN)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeNamedLines_zh_CN)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SortNamedLines_zh_CN)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
