// SPDX-License-Identifier: MIT
// Writes a synthetic index and measures what a user of the window waits for: each figure
// runs through the window's own code and stops only when the window has laid out and
// painted what the action changed. Prints one "name: value" line per figure.
#include "baselines.h"
#include "collation.h"
#include "figures.h"
#include "form1.h"
#include "indexloader.h"
#include "linestore.h"
#include "memorypolicy.h"
#include "processwide.h"
#include "rankingsteps.h"
#include "resultmodel.h"
#include "resultview.h"
#include "windowshown.h"
#include "workerpool.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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
    QString none = QStringLiteral("qzxv_absent");
    QString all;
};

QByteArray pick(QRandomGenerator &random, const std::vector<QByteArray> &words)
{
    return words[random.bounded(quint32(words.size()))];
}

QByteArray mixedCase(QRandomGenerator &random, QByteArray text)
{
    const quint32 how = random.bounded(10);
    if (how < 5)
        return text.left(1).toUpper() + text.mid(1);
    if (how < 8)
        return text.toUpper();
    for (char &c : text) {
        if (random.bounded(2))
            c = char(QChar::toUpper(uint(uchar(c))));
    }
    return text;
}

// Paths as real indexes hold them: shared "models/" and "tex_" starts, images in runs of
// textures, some lines in other capitals, copies of earlier lines, comments, empty lines.
void writePaths(QFile &file, qint64 lineCount, QRandomGenerator &random)
{
    const std::vector<QByteArray> kinds {
        "vehicles", "props", "people", "tools", "bldg", "terrain", "interior", "foliage"};
    const std::vector<QByteArray> items {"car", "truck", "bike", "lamp", "bench", "crate", "door",
        "tree", "rock", "cart", "boat", "sign", "fence", "wall", "roof", "bush"};
    const std::vector<QByteArray> parts {"body", "glass", "wheel", "trim", "decal", "light", "seat",
        "dash", "metal", "wood", "paint", "dirt", "rust", "logo"};
    const std::vector<QByteArray> suffixes {"d", "n", "s", "specular", "a"};
    QByteArray out;
    std::vector<QByteArray> recent;
    const auto number
        = [](quint32 value) { return QByteArray::number(value).rightJustified(6, '0'); };
    for (qint64 i = 0; i < lineCount;) {
        const QByteArray kind = pick(random, kinds);
        const QByteArray item = pick(random, items);
        const QByteArray id = number(random.bounded(1000000));
        const int run = 1 + int(random.bounded(16));
        for (int r = 0; r < run && i < lineCount; ++r, ++i) {
            const quint32 roll = random.bounded(1000);
            if (roll < 5) {
                out += "// reviewed " + item + '_' + id + '\n';
            } else if (roll < 8) {
                out += '\n';
            } else if (roll < 28 && !recent.empty()) {
                out += recent[random.bounded(quint32(recent.size()))];
            } else {
                QByteArray k = kind;
                QByteArray it = item;
                QByteArray part = pick(random, parts);
                if (random.bounded(100) < 10) {
                    k = mixedCase(random, k);
                    it = mixedCase(random, it);
                    part = mixedCase(random, part);
                }
                if (random.bounded(10000) < 105)
                    part = "chrome";
                const QByteArray line = "models/" + k + '/' + it + '_' + id + ".pack:tex_" + part
                    + '_' + number(random.bounded(1000000)) + '_' + pick(random, suffixes) + '\n';
                out += line;
                if (recent.size() < 256)
                    recent.push_back(line);
                else
                    recent[random.bounded(256)] = line;
            }
        }
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// Lines that start with ten distinct words: cheap to order, for comparison with earlier
// figures.
void writeWords(QFile &file, qint64 lineCount, QRandomGenerator &random)
{
    const std::vector<QByteArray> districts {"harbour", "meadow", "quarry", "orchard", "viaduct",
        "foundry", "market", "chapel", "station", "mill"};
    const std::vector<QByteArray> surfaces {"brick", "slate", "moss", "rust", "timber", "glass"};
    QByteArray out;
    QByteArray imageFile;
    for (qint64 i = 0; i < lineCount; ++i) {
        if (i % 40 == 0)
            imageFile = pick(random, districts) + "/props_"
                + QByteArray::number(random.bounded(500)) + ".img";
        out += imageFile + ':' + pick(random, surfaces) + '_'
            + (random.bounded(100) == 0 ? QByteArray("chrome") : pick(random, surfaces)) + '_'
            + QByteArray::number(random.bounded(10000)) + '\n';
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

void generateIndex(const QString &path, qint64 lineCount, quint32 seed, const QString &shape)
{
    QRandomGenerator random(seed);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    if (shape == QLatin1String("words"))
        writeWords(file, lineCount, random);
    else
        writePaths(file, lineCount, random);
}

// The machine's processor time so far, all processors together, and how much of it the
// host of a virtual machine gave to others (Linux's "steal"); {-1, -1} where unknown. A
// figure taken while the host takes much is slower than the program.
struct ProcessorTime
{
    double total = -1;
    double stolen = -1;
};

ProcessorTime processorTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    if (fields.size() < 9 || fields.first() != "cpu")
        return {};
    ProcessorTime time {0, fields[8].toDouble()};
    for (qsizetype i = 1; i <= 8; ++i)
        time.total += fields[i].toDouble();
    return time;
}

// Starts the peak resident size afresh, so that the next VmHWM is the peak of what follows.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The program's own start-up, in a process of its own as the user starts it: the window
// made in `folder`, loading the index there if there is one, and shown. Prints the peak
// resident size and the one it ends with.
int startUpIn(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 3)
        QLocale::setDefault(QLocale(QString::fromLocal8Bit(argv[3])));
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    Form1 window;
    window.show();
    QCoreApplication::processEvents();
    std::printf("%.3f %.3f\n", statusMb("VmHWM:"), statusMb("VmRSS:"));
    return 0;
}

// What startUpIn() prints for `folder`: the peak and the final resident size, in MB.
std::pair<double, double> startUpMemory(const QString &folder, const QString &locale)
{
    QProcess child;
    QStringList arguments {QStringLiteral("--start-up-in"), folder};
    if (!locale.isEmpty())
        arguments << locale;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QList<QByteArray> sizes = child.readAllStandardOutput().trimmed().split(' ');
    return {sizes.value(0).toDouble(), sizes.value(1).toDouble()};
}

double runTimed(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Times how long the GUI thread goes without painting, and what each action costs until
// the window has painted it.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *window)
    {
        m_clock.start();
        for (QWidget *widget : window->findChildren<QWidget *>())
            widget->installEventFilter(this);
        window->installEventFilter(this);
    }

    // Runs an action and lets the window lay out and paint what it changed.
    double time(const std::function<void()> &action)
    {
        const qint64 start = m_clock.nsecsElapsed();
        m_lastPaint = start;
        action();
        // What the action leaves to a later pass, such as a deferred layout and the paint
        // it brings, is part of it: passes go on until one paints nothing.
        int passes = 0;
        do {
            m_paintsInPass = 0;
            QCoreApplication::processEvents();
        } while (m_paintsInPass > 0 || ++passes < 2);
        const qint64 end = m_clock.nsecsElapsed();
        m_longestStall = std::max(m_longestStall, end - m_lastPaint);
        return double(end - start) / 1e6;
    }

    double longestStallMs() const { return double(m_longestStall) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestStall = std::max(m_longestStall, now - m_lastPaint);
            m_lastPaint = now;
            ++m_paintsInPass;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_lastPaint = 0;
    qint64 m_longestStall = 0;
    int m_paintsInPass = 0;
};

// What a click or a key press delivers, as the window gets it from the system.
void click(QWidget *widget, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &release);
}

void press(QWidget *widget, Qt::Key key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, {}, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, {}, text);
    QApplication::sendEvent(widget, &up);
}

// Answers the next file dialog with `path`, as a user types it and presses Return.
void answerFileDialog(const QString &path)
{
    QTimer::singleShot(1, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name
            = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            answerFileDialog(path);
            return;
        }
        name->setText(path);
        press(name, Qt::Key_Return);
    });
}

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

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--naive-load") == 0)
        return naiveLoad(QString::fromLocal8Bit(argv[2]));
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
        QStringLiteral("An index file to measure instead of a generated one (--rank-steps)."),
        QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("rank-steps"),
        QStringLiteral("Time only the read and each step of the ranking.")});
    parser.addOption({QStringLiteral("no-reload"),
        QStringLiteral("Leave out File > Open over a loaded index, which holds two at once.")});
    parser.process(app);
    const qint64 lineCount = parser.value(QStringLiteral("lines")).toLongLong();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const QString shape = parser.value(QStringLiteral("shape"));
    if (parser.isSet(QStringLiteral("write-index"))) {
        generateIndex(parser.value(QStringLiteral("write-index")), lineCount,
            parser.value(QStringLiteral("seed")).toUInt(), shape);
        return 0;
    }
    if (parser.isSet(QStringLiteral("locale")))
        QLocale::setDefault(QLocale(parser.value(QStringLiteral("locale"))));
    const Terms terms {QStringLiteral("chrome"), QStringLiteral("qzxv_absent"),
        shape == QLatin1String("words") ? QStringLiteral("_") : QStringLiteral("models/")};

    if (parser.isSet(QStringLiteral("rank-steps"))) {
        QTemporaryDir generated;
        QString path = parser.value(QStringLiteral("index"));
        if (path.isEmpty()) {
            path = generated.filePath(QStringLiteral("index.txt"));
            generateIndex(path, lineCount, parser.value(QStringLiteral("seed")).toUInt(), shape);
        }
        printRankingSteps(path, Collation(), rounds);
        return 0;
    }
    QTemporaryDir folder;
    const QString indexPath = folder.filePath(QStringLiteral("vozevoviz_1.txt"));
    generateIndex(indexPath, lineCount, parser.value(QStringLiteral("seed")).toUInt(), shape);
    // Memory as the user's own process has it, with nothing of this one's: first what the
    // program costs before any data, its window shown on no index, then its peak when it
    // starts on the index.
    const QString localeName = parser.value(QStringLiteral("locale"));
    double baselineMb = 0;
    {
        QTemporaryDir empty;
        baselineMb = startUpMemory(empty.path(), localeName).second;
    }
    double peakMb = 0;
    for (int round = 0; round < std::min(rounds, 3); ++round)
        peakMb = std::max(peakMb, startUpMemory(folder.path(), localeName).first);
    std::vector<double> windowShown;
    for (int round = 0; round < std::min(rounds, 3); ++round)
        windowShown.push_back(windowShownMs(folder.path(), localeName));
    QDir::setCurrent(folder.path());

    // Start-up: the window builds itself, loads the index, and shows.
    std::vector<double> startup;
    std::unique_ptr<Form1> window;
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        window.reset();
        dataLines.reset();
        QElapsedTimer timer;
        timer.start();
        window = std::make_unique<Form1>();
        window->show();
        QCoreApplication::processEvents();
        startup.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    PaintClock clock(window.get());

    const Collation collation;
    WorkerPool pool;
    WorkerPool oneCore(1);
    const auto loadWith = [&](WorkerPool &threads) {
        IndexLoadResult result = loadIndexFile(indexPath, collation, threads);
        if (!result.ok())
            qFatal("the index did not load");
        return result.lines;
    };
    const auto search = [&](const QString &term) {
        window->lineEdit1->setText(term);
        return clock.time([&] { window->editFind(); });
    };
    const auto clickHeader = [&](int section) {
        QHeaderView *header = window->listView1->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2);
        return clock.time([&] { click(header->viewport(), at); });
    };

    std::map<std::string, std::vector<double>> figures;
    const QString rgPath = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString grepPath = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const QString self = QCoreApplication::applicationFilePath();
    qlonglong naiveLines = 0;
    double steadyMb = 0;
    double reloadPeakMb = 0;
    const ProcessorTime roundsBegin = processorTime();
    // What a second index beside the first takes: what the program's start-up on it took
    // beyond its start-up on none. The plain reader keeps each line in a string of its own.
    const double fileBytes = double(QFileInfo(indexPath).size());
    const double indexMb = peakMb - baselineMb;
    const double naiveMb = (2 * fileBytes + 64.0 * double(lineCount)) / (1024.0 * 1024.0);
    const bool reloadAsked = !parser.isSet(QStringLiteral("no-reload"));
    std::map<std::string, std::string> skipped;
    for (int round = 0; round < rounds; ++round) {
        // Each load starts with nothing of the last round alive, and the plain reader's
        // child runs with no index held here either.
        resultModelOf(*window)->setResults(nullptr, LineSet(), QString());
        dataLines.reset();
        // The plain reader and the program take turns, so that drift of the machine weighs
        // on both alike.
        if (fitsInMemory("naive_load_ms", naiveMb, skipped)) {
            QProcess child;
            child.start(self, {QStringLiteral("--naive-load"), indexPath});
            child.waitForFinished(-1);
            const QList<QByteArray> naive = child.readAllStandardOutput().trimmed().split(' ');
            figures["naive_load_ms"].push_back(naive.value(0).toDouble());
            naiveLines = naive.value(1).toLongLong();
        }
        // The load held to one thread first, dropped before the load the window goes on
        // with, so that no two indexes are alive at once.
        {
            QElapsedTimer timer;
            timer.start();
            LineStorePtr oneCoreLines = loadWith(oneCore);
            figures["load_1core_ms"].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        {
            QElapsedTimer timer;
            timer.start();
            dataLines = loadWith(pool);
            figures["load_ms"].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        figures["rank_reference_100k_ms"].push_back(rankReferenceMs(indexPath, localeName));

        figures["search_1pct_ms"].push_back(search(terms.onePercent));
        figures["search_none_ms"].push_back(search(terms.none));
        figures["search_all_ms"].push_back(search(terms.all));
        window->listView1->sortByColumn(0, Qt::AscendingOrder);
        figures["search_empty_ms"].push_back(search(QString()));
        figures["sort_col1_ms"].push_back(clickHeader(1));
        figures["sort_reverse_ms"].push_back(clickHeader(1));
        figures["sort_col0_ms"].push_back(clickHeader(0));
        window->listView1->setFocus();
        figures["end_key_ms"].push_back(clock.time([&] { press(window->listView1, Qt::Key_End); }));
        figures["home_key_ms"].push_back(
            clock.time([&] { press(window->listView1, Qt::Key_Home); }));
        figures["typeahead_ms"].push_back(
            clock.time([&] { press(window->listView1, Qt::Key_T, QStringLiteral("t")); }));
        steadyMb = std::max(steadyMb, statusMb("VmRSS:"));

        // A second load while the list still shows every row of the first, through File >
        // Open as the user does it, its dialog and the progress it paints included.
        if (!reloadAsked) {
            skipped["open_ms"] = "--no-reload";
        } else if (fitsInMemory("open_ms", indexMb, skipped)) {
            resetPeakRss();
            answerFileDialog(indexPath);
            figures["open_ms"].push_back(clock.time([&] {
                window->findChild<QAction *>(QStringLiteral("fileOpenAction"))->trigger();
            }));
            reloadPeakMb = std::max(reloadPeakMb, statusMb("VmHWM:"));
            if (window->statusBar()->currentMessage() != QStringLiteral("Loaded ") + indexPath)
                qFatal("File > Open did not load the index");
        }

        for (const auto &[name, term] : {std::pair {"1pct", terms.onePercent},
                 std::pair {"none", terms.none}, std::pair {"all", terms.all}}) {
            const QStringList arguments {
                QStringLiteral("-F"), QStringLiteral("-c"), term, indexPath};
            if (!rgPath.isEmpty())
                figures[std::string("rg_") + name + "_ms"].push_back(runTimed(rgPath, arguments));
            if (!grepPath.isEmpty())
                figures[std::string("grep_") + name + "_ms"].push_back(
                    runTimed(grepPath, arguments));
        }
    }

    const ProcessorTime roundsEnd = processorTime();

    window->lineEdit1->setText(terms.onePercent);
    window->editFind();
    const qlonglong onePercentHits = resultModelOf(*window)->rowCount();

    std::printf("locale: %s\n", qPrintable(collation.locale().name()));
    std::printf("shape: %s\n", qPrintable(shape));
    print("lines", double(lineCount));
    print("accepted_lines", double(dataLines ? dataLines->size() : 0));
    if (!skipped.count("naive_load_ms") && naiveLines != (dataLines ? dataLines->size() : 0))
        std::printf("warning: the plain reader kept %lld lines\n", naiveLines);
    const double fileMb = fileBytes / (1024.0 * 1024.0);
    print("file_mb", fileMb);
    print("threads", double(pool.threadCount()));
    if (roundsBegin.total >= 0 && roundsEnd.total > roundsBegin.total)
        print("steal_pct",
            100 * (roundsEnd.stolen - roundsBegin.stolen) / (roundsEnd.total - roundsBegin.total));
    print("startup_ms", median(startup));
    print("window_shown_ms", median(windowShown));
    for (const auto &[name, values] : figures)
        print(name.c_str(), median(values));
    print("search_1pct_hits", double(onePercentHits));
    print("baseline_rss_mb", baselineMb);
    print("peak_rss_mb", peakMb);
    print("steady_rss_mb", steadyMb);
    if (!figures["open_ms"].empty())
        print("reload_peak_rss_mb", reloadPeakMb);
    print("max_gui_stall_ms", clock.longestStallMs());
    if (!figures["naive_load_ms"].empty())
        print("load_vs_naive", median(figures["load_ms"]) / median(figures["naive_load_ms"]));
    for (const auto &[name, reason] : skipped)
        std::printf("skipped: %s (%s)\n", name.c_str(), reason.c_str());
    if (!rgPath.isEmpty()) {
        print(
            "search_1pct_vs_rg", median(figures["search_1pct_ms"]) / median(figures["rg_1pct_ms"]));
        print(
            "search_none_vs_rg", median(figures["search_none_ms"]) / median(figures["rg_none_ms"]));
    }
    return 0;
}
