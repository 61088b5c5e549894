// SPDX-License-Identifier: MIT
// Writes a synthetic index and measures what a user of the window waits for: each figure
// runs through the window's own code and stops only when the window has laid out and
// painted what the action changed. Prints one "name: value" line per figure.
#include "baselines.h"
#include "collation.h"
#include "figures.h"
#include "form1.h"
#include "freshmemory.h"
#include "indexgenerator.h"
#include "indexloader.h"
#include "indexreader.h"
#include "linestore.h"
#include "memorypolicy.h"
#include "paintclock.h"
#include "processwide.h"
#include "rankingsteps.h"
#include "resultmodel.h"
#include "resultview.h"
#include "startupload.h"
#include "startupmemory.h"
#include "userinput.h"
#include "windowshown.h"
#include "workerpool.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The rows the window's list shows.
ResultModel *resultModelOf(const Form1 &window)
{
    return qobject_cast<ResultModel *>(window.listView1->model());
}

// Terms as the shapes of data make them: about one line in a hundred, none, every line.
struct Terms
{
    QString onePercent;
    QString none;
    QString all;

    // Each with the name its figures carry.
    std::array<std::pair<const char *, QString>, 3> named() const
    {
        return {{{"1pct", onePercent}, {"none", none}, {"all", all}}};
    }
};

// Whether `neededMb` more fits in what the machine leaves this process now; if not, notes
// why the figure `name` is left out.
bool fitsInMemory(
    const std::string &name, double neededMb, std::map<std::string, std::string> &skipped)
{
    const qint64 available = availableMemoryBytes();
    const double availableMb = double(available) / (1024.0 * 1024.0);
    if (available < 0 || neededMb <= availableMb)
        return true;
    skipped[name] = "needs about " + std::to_string(qint64(neededMb)) + " MB, "
        + std::to_string(qint64(availableMb)) + " MB free";
    return false;
}

void print(const char *name, double value)
{
    std::printf("%s: %.2f\n", name, value);
    std::fflush(stdout);
}

// What the command line asks for.
struct Options
{
    qint64 lineCount = 0;
    int rounds = 1;
    quint32 seed = 1;
    QString shape;
    QString localeName;
    QString writeIndex; // only write the index there
    QString index; // measure this file with --rank-steps
    bool rankSteps = false;
    bool reload = true;
};

Options parseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures Oxbrook on a synthetic index."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Lines in the index."),
        QStringLiteral("N"), QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds per figure (median)."),
        QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
        QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("shape"),
        QStringLiteral("paths (shared starts, as real indexes) or words."), QStringLiteral("SHAPE"),
        QStringLiteral("paths")});
    parser.addOption({QStringLiteral("locale"),
        QStringLiteral("The language whose order the list follows (default: the environment's)."),
        QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("write-index"),
        QStringLiteral("Only write the index to FILE, for timing the program elsewhere."),
        QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("index"),
        QStringLiteral("An index file to measure instead of a generated one."),
        QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("rank-steps"),
        QStringLiteral("Time only the read and each step of the ranking.")});
    parser.addOption({QStringLiteral("no-reload"),
        QStringLiteral("Leave out File > Open over a loaded index, which holds two at once.")});
    parser.process(app);
    Options options;
    options.lineCount = parser.value(QStringLiteral("lines")).toLongLong();
    options.rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    options.seed = parser.value(QStringLiteral("seed")).toUInt();
    options.shape = parser.value(QStringLiteral("shape"));
    options.localeName = parser.value(QStringLiteral("locale"));
    options.writeIndex = parser.value(QStringLiteral("write-index"));
    options.index = parser.value(QStringLiteral("index"));
    options.rankSteps = parser.isSet(QStringLiteral("rank-steps"));
    options.reload = !parser.isSet(QStringLiteral("no-reload"));
    return options;
}

// One window on a generated index, the loads beside it, and the figures they give.
class WindowBench
{
public:
    WindowBench(const Options &options, const QString &indexPath)
        : m_options(options)
        , m_indexPath(indexPath)
        , m_terms {QStringLiteral("chrome"), QStringLiteral("qzxv_absent"),
              options.shape == QLatin1String("words") ? QStringLiteral("_")
                                                      : QStringLiteral("models/")}
        , m_fileBytes(double(QFileInfo(indexPath).size()))
    { }

    // Memory and time of the start-up, each in a process of its own as the user starts the
    // program, then the window this process goes on with.
    void measureStartUp();
    // One round of every figure: loads, searches, sorts, keys, a reload, the outside tools.
    void measureRound();
    void printFigures();

private:
    LineStorePtr load(WorkerPool &threads) const;
    double search(const QString &term);
    double clickHeader(int section);
    void measureLoads();
    void measureInteraction();
    void measureReload();
    void measureOutsideTools();
    void printComparisons();
    void printForeseenPeak(qlonglong lines) const;

    const Options m_options;
    const QString m_indexPath;
    const Terms m_terms;
    const double m_fileBytes;
    const QString m_rgPath = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString m_grepPath = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const Collation m_collation;
    WorkerPool m_pool;
    WorkerPool m_oneCore {1};
    std::unique_ptr<Form1> m_window;
    std::unique_ptr<PaintClock> m_clock;
    std::map<std::string, std::vector<double>> m_figures;
    std::map<std::string, std::string> m_skipped;
    std::map<std::string, qlonglong> m_grepCounts; // lines holding each term, comments aside
    std::vector<double> m_startup;
    std::vector<double> m_windowShown;
    ProcessorTime m_roundsBegin; // taken once the start-up figures are in
    double m_freshMemoryGbps = 0; // taken right before the start-ups, which pay for it
    double m_baselineMb = 0;
    double m_peakMb = 0;
    double m_steadyMb = 0;
    double m_reloadPeakMb = 0;
    qlonglong m_naiveLines = 0;
};

void WindowBench::measureStartUp()
{
    // Memory as the user's own process has it, with nothing of this one's: first what the
    // program costs before any data, its window shown on no index, then its peak when it
    // starts on the index.
    const QString folder = QFileInfo(m_indexPath).path();
    m_freshMemoryGbps = freshMemoryGbps();
    {
        QTemporaryDir empty;
        m_baselineMb = startUpMemory(empty.path(), m_options.localeName).second;
    }
    const int startRounds = std::min(m_options.rounds, 3);
    for (int round = 0; round < startRounds; ++round)
        m_peakMb = std::max(m_peakMb, startUpMemory(folder, m_options.localeName).first);
    for (int round = 0; round < startRounds; ++round)
        m_windowShown.push_back(windowShownMs(folder, m_options.localeName));
    QDir::setCurrent(folder);

    // Start-up: the window builds itself, loads the index, and shows.
    for (int round = 0; round < startRounds; ++round) {
        m_window.reset();
        dataLines.reset();
        QElapsedTimer timer;
        timer.start();
        // As the program starts.
        const StartUpLoad startUpLoad;
        m_window = std::make_unique<Form1>();
        m_window->show();
        QCoreApplication::processEvents();
        m_startup.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    m_clock = std::make_unique<PaintClock>(m_window.get());
    m_roundsBegin = processorTime();
}

LineStorePtr WindowBench::load(WorkerPool &threads) const
{
    IndexLoadResult result = loadIndexFile(m_indexPath, m_collation, threads);
    if (!result.ok())
        qFatal("the index did not load");
    return result.lines;
}

double WindowBench::search(const QString &term)
{
    m_window->lineEdit1->setText(term);
    return m_clock->time([&] { m_window->editFind(); });
}

double WindowBench::clickHeader(int section)
{
    QHeaderView *header = m_window->listView1->header();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
        header->height() / 2);
    return m_clock->time([&] { click(header->viewport(), at); });
}

void WindowBench::measureRound()
{
    measureLoads();
    measureInteraction();
    measureReload();
    measureOutsideTools();
}

void WindowBench::measureLoads()
{
    // Each load starts with nothing of the last round alive, and the plain reader's child
    // runs with no index held here either.
    resultModelOf(*m_window)->setResults(nullptr, LineSet(), QString());
    dataLines.reset();
    // The plain reader and the program take turns, so that drift of the machine weighs on
    // both alike. It keeps each line in a string of its own.
    const double naiveMb
        = (2 * m_fileBytes + 64.0 * double(m_options.lineCount)) / (1024.0 * 1024.0);
    if (fitsInMemory("naive_load_ms", naiveMb, m_skipped)) {
        QProcess child;
        child.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--naive-load"), m_indexPath});
        child.waitForFinished(-1);
        const QList<QByteArray> naive = child.readAllStandardOutput().trimmed().split(' ');
        m_figures["naive_load_ms"].push_back(naive.value(0).toDouble());
        m_naiveLines = naive.value(1).toLongLong();
    }
    // The load held to one thread first, dropped before the load the window goes on with,
    // so that no two indexes are alive at once.
    {
        QElapsedTimer timer;
        timer.start();
        LineStorePtr oneCoreLines = load(m_oneCore);
        m_figures["load_1core_ms"].push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer timer;
    timer.start();
    dataLines = load(m_pool);
    m_figures["load_ms"].push_back(double(timer.nsecsElapsed()) / 1e6);
    m_figures["rank_reference_100k_ms"].push_back(
        rankReferenceMs(m_indexPath, m_options.localeName));
}

void WindowBench::measureInteraction()
{
    m_figures["search_1pct_ms"].push_back(search(m_terms.onePercent));
    m_figures["search_none_ms"].push_back(search(m_terms.none));
    m_figures["search_all_ms"].push_back(search(m_terms.all));
    m_window->listView1->sortByColumn(0, Qt::AscendingOrder);
    m_figures["search_empty_ms"].push_back(search(QString()));
    m_figures["sort_col1_ms"].push_back(clickHeader(1));
    m_figures["sort_reverse_ms"].push_back(clickHeader(1));
    m_figures["sort_col0_ms"].push_back(clickHeader(0));
    QWidget *list = m_window->listView1;
    list->setFocus();
    m_figures["end_key_ms"].push_back(m_clock->time([&] { press(list, Qt::Key_End); }));
    m_figures["home_key_ms"].push_back(m_clock->time([&] { press(list, Qt::Key_Home); }));
    m_figures["typeahead_ms"].push_back(
        m_clock->time([&] { press(list, Qt::Key_T, QStringLiteral("t")); }));
    m_steadyMb = std::max(m_steadyMb, statusMb("VmRSS:"));
}

// A second load while the list still shows every row of the first, through File > Open as
// the user does it, its dialog and the progress it paints included.
void WindowBench::measureReload()
{
    const double indexMb = m_peakMb - m_baselineMb;
    if (!m_options.reload) {
        m_skipped["open_ms"] = "--no-reload";
        return;
    }
    if (!fitsInMemory("open_ms", indexMb, m_skipped))
        return;
    resetPeakRss();
    answerFileDialog(m_indexPath);
    m_figures["open_ms"].push_back(m_clock->time(
        [&] { m_window->findChild<QAction *>(QStringLiteral("fileOpenAction"))->trigger(); }));
    m_reloadPeakMb = std::max(m_reloadPeakMb, statusMb("VmHWM:"));
    if (m_window->statusBar()->currentMessage() != QStringLiteral("Loaded ") + m_indexPath)
        qFatal("File > Open did not load the index");
}

void WindowBench::measureOutsideTools()
{
    for (const auto &[name, term] : m_terms.named()) {
        const QStringList arguments {QStringLiteral("-F"), QStringLiteral("-c"), term, m_indexPath};
        if (!m_rgPath.isEmpty())
            m_figures[std::string("rg_") + name + "_ms"].push_back(runTimed(m_rgPath, arguments));
        if (!m_grepPath.isEmpty())
            m_figures[std::string("grep_") + name + "_ms"].push_back(
                runTimed(m_grepPath, arguments));
        if (!m_grepPath.isEmpty() && !m_grepCounts.count(name))
            m_grepCounts[name] = dataLinesHolding(m_grepPath, term, m_indexPath);
    }
}

void WindowBench::printFigures()
{
    const ProcessorTime roundsEnd = processorTime();
    const qlonglong accepted = dataLines ? dataLines->size() : 0;
    std::printf("locale: %s\n", qPrintable(m_collation.locale().name()));
    std::printf("shape: %s\n", qPrintable(m_options.shape));
    print("lines", double(m_options.lineCount));
    print("accepted_lines", double(accepted));
    if (!m_skipped.count("naive_load_ms") && m_naiveLines != accepted)
        std::printf("warning: the plain reader kept %lld lines\n", m_naiveLines);
    print("file_mb", m_fileBytes / (1024.0 * 1024.0));
    print("threads", double(m_pool.threadCount()));
    if (m_roundsBegin.total >= 0 && roundsEnd.total > m_roundsBegin.total)
        print("steal_pct",
            100 * (roundsEnd.stolen - m_roundsBegin.stolen)
                / (roundsEnd.total - m_roundsBegin.total));
    print("fresh_memory_gbps", m_freshMemoryGbps);
    print("startup_ms", median(m_startup));
    print("window_shown_ms", median(m_windowShown));
    for (const auto &[name, values] : m_figures)
        print(name.c_str(), median(values));
    print("baseline_rss_mb", m_baselineMb);
    print("peak_rss_mb", m_peakMb);
    print("steady_rss_mb", m_steadyMb);
    if (!m_figures["open_ms"].empty())
        print("reload_peak_rss_mb", m_reloadPeakMb);
    print("max_gui_stall_ms", m_clock->longestStallMs());
    printForeseenPeak(accepted);
    for (const auto &[name, reason] : m_skipped)
        std::printf("skipped: %s (%s)\n", name.c_str(), reason.c_str());
    printComparisons();
}

// A load is refused when the peak it foresees passes the memory there is: one that foresees
// less than it takes may be killed instead.
void WindowBench::printForeseenPeak(qlonglong lines) const
{
    const double foreseenMb
        = m_baselineMb + double(loadPeakBytes(qint64(m_fileBytes), lines)) / (1024.0 * 1024.0);
    print("foreseen_peak_rss_mb", foreseenMb);
    if (m_peakMb > foreseenMb)
        std::printf("warning: the load's peak, %.0f MiB, passes the %.0f MiB it foresaw\n",
            m_peakMb, foreseenMb);
}

// The figures against their yardsticks, and the window's counts against grep's.
void WindowBench::printComparisons()
{
    if (!m_figures["naive_load_ms"].empty())
        print("load_vs_naive", median(m_figures["load_ms"]) / median(m_figures["naive_load_ms"]));
    if (!m_figures["rg_1pct_ms"].empty()) {
        print("search_1pct_vs_rg",
            median(m_figures["search_1pct_ms"]) / median(m_figures["rg_1pct_ms"]));
        print("search_none_vs_rg",
            median(m_figures["search_none_ms"]) / median(m_figures["rg_none_ms"]));
    }
    for (const auto &[name, term] : m_terms.named()) {
        m_window->lineEdit1->setText(term);
        m_window->editFind();
        const qlonglong hits = resultModelOf(*m_window)->rowCount();
        print((std::string("search_") + name + "_hits").c_str(), double(hits));
        const auto grep = m_grepCounts.find(name);
        if (grep != m_grepCounts.end() && grep->second != hits)
            std::printf("warning: grep finds %lld lines holding \"%s\", the window %lld\n",
                grep->second, qPrintable(term), hits);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--naive-load") == 0)
        return naiveLoad(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && qstrcmp(argv[1], "--fresh-memory") == 0)
        return touchFreshMemory();
    if (argc == 4 && qstrcmp(argv[1], "--rank-reference") == 0)
        return rankReference(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    // As the program itself does.
    returnLargeBlocksToTheSystem();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && qstrcmp(argv[1], "--start-up-in") == 0)
        return startUpIn(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--window-shown-in") == 0)
        return windowShownIn(argc, argv);
    QApplication app(argc, argv);
    const Options options = parseOptions(app);
    if (!options.writeIndex.isEmpty()) {
        generateIndex(options.writeIndex, options.lineCount, options.seed, options.shape);
        return 0;
    }
    if (!options.localeName.isEmpty())
        QLocale::setDefault(QLocale(options.localeName));

    QTemporaryDir folder;
    if (options.rankSteps) {
        QString path = options.index;
        if (path.isEmpty()) {
            path = folder.filePath(QStringLiteral("index.txt"));
            generateIndex(path, options.lineCount, options.seed, options.shape);
        }
        print("fresh_memory_gbps", freshMemoryGbps());
        printRankingSteps(path, Collation(), options.rounds);
        return 0;
    }
    // The window finds its index under its one name in its working folder.
    const QString indexPath = folder.filePath(QStringLiteral("vozevoviz_1.txt"));
    if (options.index.isEmpty())
        generateIndex(indexPath, options.lineCount, options.seed, options.shape);
    else if (!QFile::link(QFileInfo(options.index).absoluteFilePath(), indexPath))
        qFatal("cannot link %s", qPrintable(options.index));
    Options measured = options;
    if (!options.index.isEmpty())
        measured.lineCount = countLineEnds(indexPath);
    WindowBench bench(measured, indexPath);
    bench.measureStartUp();
    for (int round = 0; round < options.rounds; ++round)
        bench.measureRound();
    bench.printFigures();
    return 0;
}
