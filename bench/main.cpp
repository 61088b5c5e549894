// Generates a synthetic index and measures loading, searching and sorting through the
// same code the window runs. Prints one "name: value" line per figure.
#include "form1.h"
#include "indexreader.h"
#include "memorypolicy.h"
#include "processwide.h"
#include "resultmodel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A term that about one line in a hundred holds, and one that no line holds.
const QString OnePercentTerm = QStringLiteral("lantern");
const QString AbsentTerm = QStringLiteral("qzxv_absent");

QByteArray pick(QRandomGenerator &random, const std::vector<QByteArray> &words)
{
    return words[random.bounded(quint32(words.size()))];
}

void generateIndex(const QString &path, qint64 lineCount, quint32 seed)
{
    QRandomGenerator random(seed);
    const std::vector<QByteArray> districts {"harbour", "meadow", "quarry", "orchard", "viaduct",
        "foundry", "market", "chapel", "station", "mill"};
    const std::vector<QByteArray> kinds {
        "props", "terrain", "signs", "vehicles", "people", "foliage"};
    const std::vector<QByteArray> surfaces {"brick", "slate", "moss", "rust", "timber", "glass",
        "chalk", "tile", "canvas", "copper", "sand", "clay", "reed", "iron"};
    const std::vector<QByteArray> suffixes {"diffuse", "normal", "mask", "detail", "gloss", "lod1"};

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray out;
    out.reserve(1 << 20);
    QByteArray imageFile;
    for (qint64 i = 0; i < lineCount; ++i) {
        // Image files come in runs of lines, as an index lists one image's textures together.
        if (i % 40 == 0 || imageFile.isEmpty()) {
            imageFile = pick(random, districts) + '/' + pick(random, kinds) + '_'
                + QByteArray::number(random.bounded(500)) + ".img";
        }
        const quint32 kind = random.bounded(1000);
        if (kind < 10) {
            out += "// " + imageFile + " reviewed\n";
            continue;
        }
        if (kind < 15) {
            out += '\n';
            continue;
        }
        out += imageFile + ':' + pick(random, surfaces) + '_'
            + (kind < 25 ? QByteArray("lantern") : pick(random, surfaces)) + '_'
            + pick(random, suffixes) + '_' + QByteArray::number(random.bounded(10000));
        if (kind % 20 == 0)
            out += ":dxt" + QByteArray::number(1 + random.bounded(5));
        if (kind % 10 == 1)
            out += "\tsize " + QByteArray::number(64 << random.bounded(4)) + " checked";
        out += '\n';
        if (out.size() > (1 << 20) - 256) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The plain way, for comparison: run in a child so its memory stays out of our figures.
int naiveLoad(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextStream stream(&file);
    QStringList lines;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!line.isEmpty() && !line.contains(QLatin1String("//")))
            lines.append(line);
    }
    std::printf("%.3f %lld\n", double(timer.nsecsElapsed()) / 1e6, qlonglong(lines.size()));
    return 0;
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

    // As the program itself does.
    returnLargeBlocksToTheSystem();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    parser.process(app);
    const qint64 lineCount = parser.value(QStringLiteral("lines")).toLongLong();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir folder;
    const QString indexPath = folder.filePath(QStringLiteral("bench-index.txt"));
    generateIndex(indexPath, lineCount, parser.value(QStringLiteral("seed")).toUInt());
    QDir::setCurrent(folder.path());

    Form1 window;
    window.show();
    QCoreApplication::processEvents();
    const double baselineMb = statusMb("VmRSS:");

    // Every fresh load is timed: the load figure is the median of them all.
    std::vector<double> load;
    const auto freshLoad = [&] {
        // Nothing of the last round may stay alive: neither the rows nor the lines.
        window.resultModel()->setResults(nullptr, {});
        dataLines.reset();
        load.push_back(elapsedMs([&] { dataLines = readIndexFile(indexPath).lines; }));
    };
    const auto searchMs = [&](const QString &term) {
        freshLoad();
        window.lineEdit1->setText(term);
        return elapsedMs([&] { window.editFind(); });
    };
    const auto sortMs = [&](bool reverse) {
        freshLoad();
        window.listView1->sortByColumn(0, Qt::AscendingOrder);
        window.lineEdit1->setText(QString());
        window.editFind();
        if (!reverse)
            return elapsedMs([&] { window.listView1->sortByColumn(1, Qt::AscendingOrder); });
        window.listView1->sortByColumn(1, Qt::AscendingOrder);
        return elapsedMs([&] { window.listView1->sortByColumn(1, Qt::DescendingOrder); });
    };

    std::vector<double> naive, onePercent, none, all, allShown, sortColumn1, sortReverse, rg, grep;
    const QString rgPath = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString grepPath = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const QString self = QCoreApplication::applicationFilePath();
    qlonglong naiveLines = 0;
    // The plain reader runs first, in rounds of its own: the memory it takes and gives
    // back must not weigh on the figures of the program's own rounds.
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.start(self, {QStringLiteral("--naive-load"), indexPath});
        child.waitForFinished(-1);
        const QList<QByteArray> naiveFigures = child.readAllStandardOutput().trimmed().split(' ');
        naive.push_back(naiveFigures.value(0).toDouble());
        naiveLines = naiveFigures.value(1).toLongLong();
    }
    for (int round = 0; round < rounds; ++round) {
        freshLoad();
        onePercent.push_back(searchMs(OnePercentTerm));
        none.push_back(searchMs(AbsentTerm));
        all.push_back(searchMs(QString()));
        allShown.push_back(all.back() + elapsedMs([] { QCoreApplication::processEvents(); }));
        sortColumn1.push_back(sortMs(false));
        sortReverse.push_back(sortMs(true));
        if (!rgPath.isEmpty())
            rg.push_back(runTimed(
                rgPath, {QStringLiteral("-F"), QStringLiteral("-c"), OnePercentTerm, indexPath}));
        if (!grepPath.isEmpty())
            grep.push_back(runTimed(
                grepPath, {QStringLiteral("-F"), QStringLiteral("-c"), OnePercentTerm, indexPath}));
    }

    window.lineEdit1->setText(OnePercentTerm);
    window.editFind();
    const qlonglong onePercentHits = window.resultModel()->rowCount();

    print("lines", double(lineCount));
    print("accepted_lines", double(dataLines ? dataLines->size() : 0));
    if (naiveLines != (dataLines ? dataLines->size() : 0))
        std::printf("warning: the plain reader kept %lld lines\n", naiveLines);
    print("file_mb", double(QFileInfo(indexPath).size()) / (1024.0 * 1024.0));
    print("load_ms", median(load));
    print("naive_load_ms", median(naive));
    print("search_1pct_ms", median(onePercent));
    print("search_1pct_hits", double(onePercentHits));
    print("search_none_ms", median(none));
    print("search_all_ms", median(all));
    print("search_all_shown_ms", median(allShown));
    print("sort_col1_ms", median(sortColumn1));
    print("sort_reverse_ms", median(sortReverse));
    print("baseline_rss_mb", baselineMb);
    print("peak_rss_mb", statusMb("VmHWM:"));
    if (!rg.empty())
        print("rg_ms", median(rg));
    if (!grep.empty())
        print("grep_ms", median(grep));
    print("load_vs_naive", median(load) / median(naive));
    if (!rg.empty()) {
        print("search_1pct_vs_rg", median(onePercent) / median(rg));
        print("search_none_vs_rg", median(none) / median(rg));
    }
    return 0;
}
