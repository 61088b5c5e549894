// SPDX-License-Identifier: MIT
// Loading an index into the window and searching it, through the real widgets.
#include "form1.h"
#include "processage.h"
#include "processwide.h"
#include "resultmodel.h"
#include "resultmodel_testing.h"
#include "resultview.h"
#include "startupload.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "procindex.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <sys/stat.h>

namespace {

// How long a start-up load runs at least before the window is shown to paint its progress.
constexpr qint64 WindowShownDuringLoadAfterMs = 30;
// A process this old is past the moment at which a start-up load shows the window.
constexpr qint64 OldProcessMs = 300;

const QByteArray sampleIndex = "// sample\n"
                               "harbour/crane.img:rust_hook\tsize 64\n"
                               "attic/box.img:Brick_wall\n"
                               "meadow/gate.img:brick_wall:dxt1\n"
                               "\tnotes only\n"
                               "meadow/gate.img:moss\n"
                               " attic/box.img : rope \n"
                               "loose_sheet.img\n";

using Rows = QList<QStringList>;

// Waits until the process is past the moment a start-up load shows the window at; false
// where the system does not tell the process's age.
bool waitUntilTheProcessIsOld()
{
    if (processAgeMs() < 0)
        return false;
    while (processAgeMs() < OldProcessMs)
        QTest::qWait(10);
    return true;
}

QString message(const Form1 &window)
{
    return statusMessage(window);
}

void search(Form1 &window, const QString &term)
{
    searchFor(window, term);
}

// A column of the list, top to bottom.
QStringList shownColumn(const Form1 &window, int column)
{
    QStringList texts;
    for (const QStringList &row : shownRows(window))
        texts += row[column];
    return texts;
}

// Distinct lines of a few dozen bytes each, enough of them that loading takes a while.
QByteArray largeIndex(int lineCount)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(lineCount) * 40);
    quint32 state = 1;
    for (int line = 0; line < lineCount; ++line) {
        state = state * 1664525u + 1013904223u;
        bytes += "dir" + QByteArray::number(state % 997) + "/img" + QByteArray::number(line)
            + ".img:tex_" + QByteArray::number(state, 16) + '\n';
    }
    return bytes;
}

// What the window showed while it was built: the message it had when first shown, whether
// its first frame has a progress bar, and whether a bar was painted while it was on screen.
class StartUpWatcher : public QObject
{
public:
    StartUpWatcher() { qApp->installEventFilter(this); }
    ~StartUpWatcher() override { qApp->removeEventFilter(this); }

    bool shown = false;
    QString messageWhenShown;
    bool barWhenShown = false;
    int barValueWhenShown = -1;
    bool barPaintedOnScreen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *const window = qobject_cast<Form1 *>(watched);
        if (window && event->type() == QEvent::Show && !shown) {
            shown = true;
            messageWhenShown = statusMessage(*window);
            const auto *const bar = window->statusBar()->findChild<QProgressBar *>();
            barWhenShown = bar != nullptr;
            barValueWhenShown = bar ? bar->value() : -1;
        }
        auto *const bar = qobject_cast<QProgressBar *>(watched);
        if (bar && event->type() == QEvent::Paint && bar->window()->isVisible())
            barPaintedOnScreen = true;
        return false;
    }
};

} // namespace

class TestLoadSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpLoad();
    void startUpWithoutIndex();
    void startUpLoadBegunBeforeTheWindow();
    void slowStartUpShowsTheWindowEarly_data();
    void slowStartUpShowsTheWindowEarly();
    void lateStartUpShowsTheWindowBeforeABigLoad();
    void search_data();
    void search();
    void repeatedSearchDoesNotDouble();
    void headerClicksSortAndReverse();
    void orderFollowsTheLanguage_data();
    void orderFollowsTheLanguage();
    void fileOpen_data();
    void fileOpen();
    void fileOpenOfAFileThatSaysItIsEmpty();
    void rowsSurviveALaterLoad();
    void longFieldsAreShownCut();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previousFolder;
};

void TestLoadSearch::initTestCase()
{
    // Code-unit order, whatever the machine's language; a test of another sets its own.
    QLocale::setDefault(QLocale::c());
}

void TestLoadSearch::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    dataLines.reset();
}

void TestLoadSearch::cleanup()
{
    QDir::setCurrent(m_previousFolder);
    m_folder.reset();
}

void TestLoadSearch::startUpLoad()
{
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    QElapsedTimer built;
    built.start();
    Form1 window;
    // Set before the window is first shown, unless a machine slow enough to take as long
    // as a large load showed the window to paint the progress.
    if (built.elapsed() < WindowShownDuringLoadAfterMs)
        QVERIFY(!window.isVisible());
    QCOMPARE(message(window), QStringLiteral("Loaded vozevoviz_1.txt"));
    QCOMPARE(dataFileName, QStringLiteral("vozevoviz_1.txt"));
    QVERIFY(dataLines);
    QCOMPARE(dataLines->size(), 7);
    QCOMPARE(resultModel(window)->rowCount(), 0);
}

void TestLoadSearch::startUpWithoutIndex()
{
    Form1 window;
    QCOMPARE(message(window), QStringLiteral("Failed to load data file vozevoviz_1.txt"));
    ::search(window, QString());
    QCOMPARE(message(window), QStringLiteral("No matches found"));
    QCOMPARE(resultModel(window)->rowCount(), 0);
}

void TestLoadSearch::startUpLoadBegunBeforeTheWindow()
{
    const QString folder = QDir::currentPath();
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    writeFile(QStringLiteral("other.txt"), "x.img:one\ny.img:two\n");
    Rows builtAlone;
    {
        Form1 window;
        ::search(window, QString());
        builtAlone = shownRows(window);
    }
    // As the program starts: the load begins, then the window is built and takes it over.
    const StartUpLoad begun;
    Form1 window;
    QCOMPARE(message(window), QStringLiteral("Loaded vozevoviz_1.txt"));
    QCOMPARE(dataLines->size(), 7);
    ::search(window, QString());
    QCOMPARE(shownRows(window), builtAlone);
    // The window goes on with the load's threads and order.
    window.show();
    answerNextFileDialog(folder + QStringLiteral("/other.txt"));
    action(window, "fileOpenAction")->trigger();
    QCOMPARE(message(window), QStringLiteral("Loaded %1/other.txt").arg(folder));
    // It was taken over once: a window built later loads on its own.
    Form1 later;
    QCOMPARE(message(later), QStringLiteral("Loaded vozevoviz_1.txt"));
}

void TestLoadSearch::slowStartUpShowsTheWindowEarly_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<bool>("shownEarly");
    QTest::addColumn<qint64>("longEnoughMs");
    QTest::newRow("small index: shown after the load") << sampleIndex << false << qint64(0);
    QTest::newRow("large index: shown during the load")
        << largeIndex(4'000'000) << true << qint64(400);
    // The user has waited since the program started: a load that begins late shows the
    // window sooner than one that begins with the process.
    QTest::newRow("shorter load, in an old process: shown during the load")
        << largeIndex(2'000'000) << true << qint64(120);
}

void TestLoadSearch::slowStartUpShowsTheWindowEarly()
{
    QFETCH(QByteArray, index);
    QFETCH(bool, shownEarly);
    QFETCH(qint64, longEnoughMs);
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    if (!waitUntilTheProcessIsOld())
        QSKIP("the system does not tell when the process started");
    StartUpWatcher watcher;
    QElapsedTimer built;
    built.start();
    Form1 window;
    const qint64 buildMs = built.elapsed();
    if (shownEarly && buildMs < longEnoughMs)
        QSKIP("the index loaded too fast for the window to be shown before the load ended");
    if (!shownEarly && buildMs >= WindowShownDuringLoadAfterMs)
        QSKIP("the machine took as long over a small index as over a large one");
    QCOMPARE(watcher.shown, shownEarly);
    QCOMPARE(watcher.barWhenShown, shownEarly);
    QCOMPARE(watcher.barPaintedOnScreen, shownEarly);
    if (shownEarly) {
        QCOMPARE(watcher.messageWhenShown, QString());
    } else {
        window.show();
        QCOMPARE(watcher.messageWhenShown, QStringLiteral("Loaded vozevoviz_1.txt"));
    }
    QCOMPARE(message(window), QStringLiteral("Loaded vozevoviz_1.txt"));
    QVERIFY(!window.statusBar()->findChild<QProgressBar *>());
}

void TestLoadSearch::lateStartUpShowsTheWindowBeforeABigLoad()
{
    // Tens of megabytes: whatever the machine, the load outlasts the process's moment.
    writeFile(QStringLiteral("vozevoviz_1.txt"), largeIndex(2'000'000));
    if (!waitUntilTheProcessIsOld())
        QSKIP("the system does not tell when the process started");
    StartUpWatcher watcher;
    Form1 window;
    // Its first frame has the bar, before the load has told of any progress.
    QVERIFY(watcher.shown);
    QVERIFY(watcher.barWhenShown);
    QCOMPARE(watcher.barValueWhenShown, 0);
    QCOMPARE(watcher.messageWhenShown, QString());
    QVERIFY(watcher.barPaintedOnScreen);
    QCOMPARE(message(window), QStringLiteral("Loaded vozevoviz_1.txt"));
    QVERIFY(!window.statusBar()->findChild<QProgressBar *>());
}

void TestLoadSearch::search_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty term lists all, by image file")
        << ""
        << Rows {{"", ""}, {" attic/box.img ", " rope "}, {"attic/box.img", "Brick_wall"},
               {"harbour/crane.img", "rust_hook"}, {"loose_sheet.img", ""},
               {"meadow/gate.img", "brick_wall"}, {"meadow/gate.img", "moss"}}
        << "Found 7 results";
    QTest::newRow("case matters") << "brick" << Rows {{"meadow/gate.img", "brick_wall"}}
                                  << "Found 1 results";
    QTest::newRow("blanks matter")
        << " rope" << Rows {{" attic/box.img ", " rope "}} << "Found 1 results";
    QTest::newRow("after the TAB")
        << "size 64" << Rows {{"harbour/crane.img", "rust_hook"}} << "Found 1 results";
    QTest::newRow("line starting with a TAB") << "notes" << Rows {{"", ""}} << "Found 1 results";
    QTest::newRow("across a colon")
        << "img:B" << Rows {{"attic/box.img", "Brick_wall"}} << "Found 1 results";
    QTest::newRow("third field") << "dxt1" << Rows {{"meadow/gate.img", "brick_wall"}}
                                 << "Found 1 results";
    QTest::newRow("equal image files in file order")
        << "gate" << Rows {{"meadow/gate.img", "brick_wall"}, {"meadow/gate.img", "moss"}}
        << "Found 2 results";
    QTest::newRow("comments are not searched") << "sample" << Rows {} << "No matches found";
    QTest::newRow("no match") << "slate" << Rows {} << "No matches found";
}

void TestLoadSearch::search()
{
    QFETCH(QString, term);
    QFETCH(Rows, rows);
    QFETCH(QString, message);

    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    Form1 window;
    ::search(window, term);
    QCOMPARE(shownRows(window), rows);
    QCOMPARE(::message(window), message);
}

void TestLoadSearch::repeatedSearchDoesNotDouble()
{
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex + "attic/box.img:Brick_wall\n");
    Form1 window;
    ::search(window, QStringLiteral("Brick"));
    const Rows first = shownRows(window);
    QCOMPARE(first.size(), 2); // a line that occurs twice gives two rows
    ::search(window, QStringLiteral("Brick"));
    QCOMPARE(shownRows(window), first);
    QCOMPARE(message(window), QStringLiteral("Found 2 results"));
}

void TestLoadSearch::headerClicksSortAndReverse()
{
    writeFile(
        QStringLiteral("vozevoviz_1.txt"), "b.img:tex_2\na.img:tex_3\nc.img:tex_1\na.img:tex_0\n");
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ::search(window, QString());
    const auto column = [&](int c) { return shownColumn(window, c); };
    // Equal image files by their texture.
    QCOMPARE(column(0), (QStringList {"a.img", "a.img", "b.img", "c.img"}));
    QCOMPARE(column(1), (QStringList {"tex_0", "tex_3", "tex_2", "tex_1"}));

    clickHeader(window, 1);
    QCOMPARE(column(1), (QStringList {"tex_0", "tex_1", "tex_2", "tex_3"}));
    clickHeader(window, 1);
    QCOMPARE(column(1), (QStringList {"tex_3", "tex_2", "tex_1", "tex_0"}));
    // Another header starts ascending; again reverses, the exact mirror.
    clickHeader(window, 0);
    QCOMPARE(column(1), (QStringList {"tex_0", "tex_3", "tex_2", "tex_1"}));
    clickHeader(window, 0);
    QCOMPARE(column(0), (QStringList {"c.img", "b.img", "a.img", "a.img"}));
    QCOMPARE(column(1), (QStringList {"tex_1", "tex_2", "tex_3", "tex_0"}));

    // The current row follows its line through a re-sort.
    window.listView1->setCurrentIndex(resultModel(window)->index(1, 0));
    QCOMPARE(resultModel(window)->text(1, 1), QStringLiteral("tex_2"));
    clickHeader(window, 1);
    QCOMPARE(window.listView1->currentIndex().row(), 2);
    QCOMPARE(resultModel(window)->text(2, 1), QStringLiteral("tex_2"));
    clickHeader(window, 1);
    QCOMPARE(window.listView1->currentIndex().row(), 1);
    QCOMPARE(resultModel(window)->text(1, 1), QStringLiteral("tex_2"));
}

// The list orders its texts as the user's language does, read when the window is made;
// rows equal in the sorted column by the other column, rows equal in both in file order.
void TestLoadSearch::orderFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("clicks"); // on the Texture File header
    QTest::addColumn<Rows>("rows");

    // UTF-8 by its mark, whatever the system's encoding.
    const QByteArray fruit
        = "\xEF\xBB\xBF"
          "Banana.img:t\napple.img:t\nZebra.img:t\ncherry.img:t\n\xC3\x84rger.img:t\n";
    QTest::newRow("English, by image file")
        << "en_US" << fruit << 0
        << Rows {{"apple.img", "t"}, {u"Ärger.img"_qs, "t"}, {"Banana.img", "t"},
               {"cherry.img", "t"}, {"Zebra.img", "t"}};
    QTest::newRow("C, by image file")
        << "C" << fruit << 0
        << Rows {{"Banana.img", "t"}, {"Zebra.img", "t"}, {"apple.img", "t"}, {"cherry.img", "t"},
               {u"Ärger.img"_qs, "t"}};
    QTest::newRow("Swedish puts Ä after Z")
        << "sv_SE" << fruit << 0
        << Rows {{"apple.img", "t"}, {"Banana.img", "t"}, {"cherry.img", "t"}, {"Zebra.img", "t"},
               {u"Ärger.img"_qs, "t"}};

    // Line order:                 0           1           2           3           4
    const QByteArray ties = "b.img:Moss\na.img:moss\nb.img:brick\na.img:Moss\nb.img:brick\n";
    QTest::newRow("equal image files by texture")
        << "en_US" << ties << 0
        << Rows {{"a.img", "moss"}, {"a.img", "Moss"}, {"b.img", "brick"}, {"b.img", "brick"},
               {"b.img", "Moss"}};
    QTest::newRow("equal textures by image file")
        << "en_US" << ties << 1
        << Rows {{"b.img", "brick"}, {"b.img", "brick"}, {"a.img", "moss"}, {"a.img", "Moss"},
               {"b.img", "Moss"}};
    QTest::newRow("descending mirrors ascending")
        << "en_US" << ties << 2
        << Rows {{"b.img", "Moss"}, {"a.img", "Moss"}, {"a.img", "moss"}, {"b.img", "brick"},
               {"b.img", "brick"}};
}

void TestLoadSearch::orderFollowsTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, index);
    QFETCH(int, clicks);
    QFETCH(Rows, rows);

    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    QLocale::setDefault(QLocale(locale));
    Form1 window;
    QLocale::setDefault(QLocale::c());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ::search(window, QString());
    for (int click = 0; click < clicks; ++click)
        clickHeader(window, 1);
    QCOMPARE(shownRows(window), rows);
    if (clicks == 2) {
        // Lines equal in both columns come in file order ascending, reversed descending.
        QCOMPARE(ResultModelTesting::lineAt(*resultModel(window), 3), 4);
        QCOMPARE(ResultModelTesting::lineAt(*resultModel(window), 4), 2);
    }
}

void TestLoadSearch::fileOpen_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("searchFinds");

    QTest::newRow("a readable file replaces the index") << "other.txt"
                                                        << "Loaded %1/other.txt"
                                                        << "Found 2 results";
    QTest::newRow("the same file again gives each line once") << "vozevoviz_1.txt"
                                                              << "Loaded %1/vozevoviz_1.txt"
                                                              << "Found 7 results";
    QTest::newRow("cancel keeps index and message") << QString() << "Loaded vozevoviz_1.txt"
                                                    << "Found 7 results";
#ifndef Q_OS_WIN // no FIFOs there
    QTest::newRow("a file that cannot be read keeps the index")
        << "fifo.txt"
        << "Failed to load data file %1/fifo.txt"
        << "Found 7 results";
#endif
}

void TestLoadSearch::fileOpen()
{
    QFETCH(QString, choice);
    QFETCH(QString, message);
    QFETCH(QString, searchFinds);

    const QString folder = QDir::currentPath();
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    writeFile(QStringLiteral("other.txt"), "x.img:one\ny.img:two\n");
#ifndef Q_OS_WIN
    QCOMPARE(mkfifo("fifo.txt", 0600), 0);
#endif

    Form1 window;
    window.show();
    answerNextFileDialog(choice.isNull() ? QString() : folder + '/' + choice);
    action(window, "fileOpenAction")->trigger();

    QCOMPARE(lastFileDialogObjectName(), QStringLiteral("open file dialog"));
    QCOMPARE(lastFileDialogTitle(), QStringLiteral("Select an Oxbrook data file"));
    QCOMPARE(lastFileDialogNameFilters(), QStringList {"Text (*.txt)"});
    if (QDir(QStringLiteral("/home")).exists())
        QCOMPARE(lastFileDialogDirectory(), QStringLiteral("/home"));
    // The message names the file exactly as the dialog gave it.
    QCOMPARE(::message(window), message.contains("%1") ? message.arg(folder) : message);
    ::search(window, QString());
    QCOMPARE(::message(window), searchFinds);
}

// A file of /proc says its size is 0 and holds text all the same.
void TestLoadSearch::fileOpenOfAFileThatSaysItIsEmpty()
{
#ifndef Q_OS_LINUX
    QSKIP("files of /proc are Linux's");
#endif
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    Form1 window;
    window.show();
    const ProcIndex index({"gone/b.dds:tex_b\nnew/a.dds:tex_a", "c.dds"});
    QVERIFY(index.started());

    answerNextFileDialog(index.path());
    action(window, "fileOpenAction")->trigger();
    QCOMPARE(::message(window), QStringLiteral("Loaded ") + index.path());
    ::search(window, QString());
    QCOMPARE(shownRows(window),
        (QList<QStringList> {{"c.dds", ""}, {"gone/b.dds", "tex_b"}, {"new/a.dds", "tex_a"}}));
}

void TestLoadSearch::rowsSurviveALaterLoad()
{
    writeFile(QStringLiteral("vozevoviz_1.txt"), sampleIndex);
    writeFile(QStringLiteral("other.txt"), "x.img:one\n");
    Form1 window;
    ::search(window, QStringLiteral("gate"));
    const Rows before = shownRows(window);
    QCOMPARE(before.size(), 2);

    answerNextFileDialog(QDir::current().filePath(QStringLiteral("other.txt")));
    window.fileOpen();
    QCOMPARE(dataLines->size(), 1);
    // The old rows are still shown, and still read from the lines they came from.
    QCOMPARE(shownRows(window), before);
    ::search(window, QStringLiteral("gate"));
    QCOMPARE(message(window), QStringLiteral("No matches found"));
    QCOMPARE(resultModel(window)->rowCount(), 0);
}

void TestLoadSearch::longFieldsAreShownCut()
{
    // A thousand characters are shown, whatever bytes they take.
    for (const QString &unit : {QStringLiteral("n"), u"\u00E9"_qs, u"\u4E2D"_qs}) {
        const QString longName = unit.repeated(5000);
        writeFile(QStringLiteral("vozevoviz_1.txt"),
            "\xEF\xBB\xBF"
            "a.img:"
                + longName.toUtf8() + "\n");
        dataLines.reset();
        Form1 window;
        ::search(window, QString());
        const QString shown = resultModel(window)->index(0, 1).data().toString();
        QCOMPARE(shown, unit.repeated(1000) + QChar(0x2026));
        // The tip holds the same start without the mark of the cut.
        QCOMPARE(
            resultModel(window)->index(0, 1).data(Qt::ToolTipRole).toString(), unit.repeated(1000));
        // What a launch reads stays whole.
        QCOMPARE(resultModel(window)->text(0, 1), longName);
    }
}

QTEST_MAIN(TestLoadSearch)
#include "tst_loadsearch.moc"
