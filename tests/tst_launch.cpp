// SPDX-License-Identifier: MIT
// Choosing the viewer and starting it on the current row, through the real window and a
// stand-in program that records its working folder and arguments.
#include "form1.h"
#include "launchplan.h"
#include "resultmodel.h"
#include "testsupport.h"
#include "windowsupport.h"

#include "resultview.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <memory>

Q_DECLARE_METATYPE(ArgumentPassing)

namespace {

// The tests compare this with the status bar text exactly, line break included, so a change of
// wording in the window must be made here too.
const QString FailureMessage
    = QStringLiteral("Failed to start SparkIV.\nCheck the location of the program is correct.");

// Long enough for a wrongly started program to have left a trace.
constexpr int GraceMs = 200;

struct StandInRun
{
    qint64 pid = 0;
    QString workingDirectory;
    // argv[0] is the program itself and argv[1] the image file, so a correct launch has exactly
    // two entries, even when the image file is empty.
    QStringList argv;
};

// Both lists keep the order of the record file. A pid in runs but not in left belongs to a program
// that has not reported leaving.
struct StandInRecord
{
    QList<StandInRun> runs;
    QList<qint64> left; // pids that reported leaving
};

// Parses NUL-separated fields: "R", pid, folder, argument count and the arguments for a start, or
// "L" and a pid for leaving. NUL can separate them because no argument or path can contain one. A
// missing file gives an empty record, so callers can poll before the program has written anything.
StandInRecord readRecord(const QString &path)
{
    QFile file(path);
    StandInRecord record;
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QList<QByteArray> fields = file.readAll().split('\0');
    // The last field is what follows the final NUL: empty, or a record still being written.
    const qsizetype complete = fields.size() - 1;
    // For example, "R", "12", "/v", "2", "/v/s", "a.img", each ended by a NUL, split into seven
    // fields with the last one empty. So complete is 6, the record takes 4 + 2 fields, and at ends
    // on 6, which stops the loop.
    qsizetype at = 0;
    while (at < complete) {
        if (fields[at] == "R" && at + 4 <= complete) {
            StandInRun run;
            run.pid = fields[at + 1].toLongLong();
            run.workingDirectory = QFile::decodeName(fields[at + 2]);
            const int argc = fields[at + 3].toInt();
            // The count is there but some arguments are not yet. Dropping the whole record means
            // that a polling test sees a run either complete or not at all, and picks it up on a
            // later read.
            if (at + 4 + argc > complete)
                break;
            for (int i = 0; i < argc; ++i)
                run.argv << QFile::decodeName(fields[at + 4 + i]);
            record.runs << run;
            at += 4 + argc;
        } else if (fields[at] == "L" && at + 2 <= complete) {
            record.left << fields[at + 1].toLongLong();
            at += 2;
        } else {
            // An unknown or cut-off field gives no length to skip by, so parsing stops here and
            // keeps the records before it.
            break;
        }
    }
    return record;
}

// Resolves symbolic links and "..", so that two spellings of one file compare equal. The result is
// empty for a path that does not exist, so two missing paths would compare equal as well.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString installStandIn(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite an existing file. Removing the old copy first lets several
    // data functions install to the same path.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(OXBROOK_STANDIN_PATH), path))
        qFatal("cannot copy the stand-in to %s", qPrintable(path));
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return path;
}

// Image-file texts that must reach the viewer exactly as column 0 shows them; the index
// line of case i is "<text>:@img<i>@". None holds ':', a TAB or "//", which no column 0 can.
struct ImageCase
{
    const char *tag;
    QString text;
};

// The position in this list is part of the fixture: initTestCase writes it into the index line and
// the verbatim test searches for it. Both read the same list, so a new case needs no other change.
const QList<ImageCase> &imageCases()
{
    static const QList<ImageCase> cases {
        {"plain", QStringLiteral("alpha.img")},
        {"blanks inside and around", QStringLiteral(" two  blanks .img ")},
        {"quotation marks", QStringLiteral("say \"cheese\" it's.img")},
        {"backslash before a quote", QStringLiteral("textures\\a b\\\"x\".img\\")},
        {"empty", QString()},
        {"semicolon", QStringLiteral("a.img; touch marker")},
        {"pipe", QStringLiteral("a.img | touch marker")},
        {"ampersands", QStringLiteral("a.img && touch marker &")},
        {"command substitution", QStringLiteral("$(touch marker)")},
        {"backquotes", QStringLiteral("`touch marker`")},
        {"redirections", QStringLiteral("> marker < a.img 2>&1")},
        {"variables and globs", QStringLiteral("$HOME ${PATH} *.img ?")},
        {"option-like", QStringLiteral("--help")},
        {"non-ASCII", QStringLiteral("bild_\u00e4\u00f6\u00fc_\u20ac_\u65e5\u672c.img")},
    };
    return cases;
}

// The closing "@" keeps the terms distinct: without it "@img1" would also be found in the lines of
// cases 10 to 13, and the search would give more than one row.
QString imageTerm(qsizetype index)
{
    return QStringLiteral("@img%1@").arg(index);
}

// Image-file texts of these many bytes of UTF-8, each on a line of its own found by
// longTerm(bytes): at Linux's limit for one argument, one over, and far over.
const QList<qsizetype> longTextBytes {131071, 131072, 200 << 10};

// An ASCII letter takes one byte in UTF-8, so the number of characters is also the number of
// bytes.
QString longText(qsizetype bytes)
{
    return QString(bytes, QLatin1Char('L'));
}

QString longTerm(qsizetype bytes)
{
    return QStringLiteral("@long%1@").arg(bytes);
}

} // namespace

// Qt Test calls a _data slot once, before init runs for the first of its rows. Data functions can
// therefore use what initTestCase set up, but not m_record, and they should build absolute paths
// instead of relying on the current folder.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void planForEachPassing_data();
    void planForEachPassing();
    void planRefusesWhatAStartCannotCarry_data();
    void planRefusesWhatAStartCannotCarry();
    void planHandsOverANewlineUnchanged();

    void launchWithoutCurrentRowDoesNothing_data();
    void launchWithoutCurrentRowDoesNothing();
    void launchFailureIsReported_data();
    void launchFailureIsReported();
    void launchKeepsToWhatAStartCarries_data();
    void launchKeepsToWhatAStartCarries();
    void launchPassesImageFileVerbatim_data();
    void launchPassesImageFileVerbatim();
    void launchRunsTheNamedFileInItsFolder_data();
    void launchRunsTheNamedFileInItsFolder();
    void twoLaunchesStartTwoProcesses();
    void doubleClickLaunchesThatRow_data();
    void doubleClickLaunchesThatRow();
    void startedProgramOutlivesTheWindow();

    void browse_data();
    void browse();

private:
    std::unique_ptr<Form1> openWindow(const QString &term);
    static bool makeCurrent(Form1 &window, const QString &imageFile);
    static QList<QProcess *> processObjects(const Form1 &window);
    void verifyNoMarker() const;

    // Holds everything the tests write, and removes it when the test object is destroyed.
    QTemporaryDir m_root;
    QString m_rootPath; // canonical, as a started program sees it
    QString m_standIn; // the plain stand-in, root/viewer/standin
    QString m_record;
    QString m_release;
    // Counts data rows, not test functions, because init runs before every row.
    int m_testNumber = 0;
};

void TestLaunch::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The temporary folder may be reached through a symbolic link, while a started program reports
    // the resolved path. Building every other path on the canonical one lets the tests compare
    // them as plain strings.
    m_rootPath = canonical(m_root.path());
    m_standIn = installStandIn(m_rootPath + QStringLiteral("/viewer/standin"));

    QByteArray index = "// launch fixture\n";
    const QList<ImageCase> &cases = imageCases();
    // Case 0 becomes "alpha.img:@img0@". The empty case gives a line that starts with the colon,
    // and so a row whose column 0 is empty.
    for (qsizetype i = 0; i < cases.size(); ++i)
        index += cases[i].text.toUtf8() + ':' + imageTerm(i).toUtf8() + '\n';
    // Two rows share the term "@pair@", for tests that need a second row to choose or to click.
    index += "first.img:@pair@a\nsecond file.img:@pair@b\n";
    for (qsizetype bytes : longTextBytes)
        index += longText(bytes).toUtf8() + ':' + longTerm(bytes).toUtf8() + '\n';
    writeFile(m_rootPath + QStringLiteral("/vozevoviz_1.txt"), index);
}

// A new record file for every row means that a program from an earlier row, still writing late,
// cannot be counted as a start of this one.
void TestLaunch::init()
{
    ++m_testNumber;
    m_record = m_rootPath + QStringLiteral("/records/%1.rec").arg(m_testNumber);
    QDir().mkpath(QFileInfo(m_record).absolutePath());
    qputenv("OXBROOK_STANDIN_RECORD", QFile::encodeName(m_record));
    QDir::setCurrent(m_rootPath);
}

void TestLaunch::cleanup()
{
    // Lets a waiting stand-in go even when the test failed half-way.
    if (!m_release.isEmpty())
        writeFile(m_release, {});
    m_release.clear();
    qunsetenv("OXBROOK_STANDIN_WAIT_FOR");
    QDir::setCurrent(m_rootPath);
}

// A null term opens the window without searching; any other term, even an empty one, is typed into
// the field and searched for. No row is made current here, so tests that launch call makeCurrent
// next.
std::unique_ptr<Form1> TestLaunch::openWindow(const QString &term)
{
    // The window loads its index from the current folder.
    QDir::setCurrent(m_rootPath);
    auto window = std::make_unique<Form1>();
    if (!term.isNull()) {
        window->lineEdit1->setText(term);
        window->editFind();
    }
    return window;
}

// Selects the first row whose column 0 equals imageFile and returns false if there is none, so
// callers wrap it in QVERIFY. An empty text is a valid thing to look for and matches the row of
// the empty case.
bool TestLaunch::makeCurrent(Form1 &window, const QString &imageFile)
{
    const ResultModel *model = resultModel(window);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->text(row, 0) == imageFile) {
            window.listView1->setCurrentIndex(model->index(row, 0));
            return true;
        }
    }
    return false;
}

// The null name matches any object name. As a launch that gets as far as a process leaves a
// QProcess as a direct child of the window, the size of this list tells how many launches got that
// far.
QList<QProcess *> TestLaunch::processObjects(const Form1 &window)
{
    return window.findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
}

void TestLaunch::verifyNoMarker() const
{
    QVERIFY(!QFile::exists(m_rootPath + QStringLiteral("/marker")));
    QVERIFY(!QFile::exists(QFileInfo(m_standIn).absolutePath() + QStringLiteral("/marker")));
}

// --- The launch builder ----------------------------------------------------------------

void TestLaunch::planForEachPassing_data()
{
    QTest::addColumn<ArgumentPassing>("passing");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("imageFile");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("workingDirectory");

    // The file name ends in a blank and a folder name contains one, so trimming or splitting the
    // location anywhere would change the expected program.
    const QString viewer = QStringLiteral("/opt/image viewer/Spark IV ");
    const QString newline = QStringLiteral("first line\nsecond \"line\"\there");
    const QString parent = QFileInfo(m_rootPath).absolutePath();

    QTest::newRow("separate, blanks everywhere")
        << ArgumentPassing::Separate << viewer << QStringLiteral(" a  b.img ") << viewer
        << QStringList {QStringLiteral(" a  b.img ")} << QString()
        << QStringLiteral("/opt/image viewer");
    QTest::newRow("separate, newline in the image file")
        << ArgumentPassing::Separate << viewer << newline << viewer << QStringList {newline}
        << QString() << QStringLiteral("/opt/image viewer");
    // The expected list holds one empty string. That differs from an empty list: the program must
    // still receive an argument.
    QTest::newRow("separate, empty image file")
        << ArgumentPassing::Separate << viewer << QString() << viewer << QStringList {QString()}
        << QString() << QStringLiteral("/opt/image viewer");
    QTest::newRow("separate, bare name")
        << ArgumentPassing::Separate << QStringLiteral("viewer") << QStringLiteral("a.img")
        << m_rootPath + QStringLiteral("/viewer") << QStringList {QStringLiteral("a.img")}
        << QString() << m_rootPath;
    // The program keeps its ".." as written, while the working folder is expected with it
    // resolved: root/../tools/viewer runs in the tools folder beside the root.
    QTest::newRow("separate, relative with ..")
        << ArgumentPassing::Separate << QStringLiteral("../tools/viewer") << QStringLiteral("a.img")
        << m_rootPath + QStringLiteral("/../tools/viewer") << QStringList {QStringLiteral("a.img")}
        << QString() << parent + QStringLiteral("/tools");
    // The program in quotation marks, one blank, the text as it is.
    const QString quoted
        = QLatin1Char('"') + QDir::toNativeSeparators(viewer) + QStringLiteral("\" ");
    QTest::newRow("command line, blanks and quotes")
        << ArgumentPassing::CommandLine << viewer << QStringLiteral("a \"b\" c.img") << viewer
        << QStringList() << quoted + QStringLiteral("a \"b\" c.img")
        << QDir::toNativeSeparators(QStringLiteral("/opt/image viewer"));
    QTest::newRow("command line, newline in the image file")
        << ArgumentPassing::CommandLine << viewer << newline << viewer << QStringList()
        << quoted + newline << QDir::toNativeSeparators(QStringLiteral("/opt/image viewer"));
    // The blank after the closing quotation mark stays even when no text follows, so the expected
    // command line is the quoted prefix alone.
    QTest::newRow("command line, empty image file")
        << ArgumentPassing::CommandLine << viewer << QString() << viewer << QStringList() << quoted
        << QDir::toNativeSeparators(QStringLiteral("/opt/image viewer"));
}

// The relative locations resolve against the current folder, which init has set to the root. One
// way of passing fills arguments and the other commandLine; comparing both fields shows that the
// unused one stays empty.
void TestLaunch::planForEachPassing()
{
    QFETCH(ArgumentPassing, passing);
    QFETCH(QString, location);
    QFETCH(QString, imageFile);

    const LaunchPlan plan = makeLaunchPlan(location, imageFile, passing);
    QVERIFY(plan.canStart());
    QTEST(plan.program, "program");
    QTEST(plan.arguments, "arguments");
    QTEST(plan.commandLine, "commandLine");
    QTEST(plan.workingDirectory, "workingDirectory");
}

void TestLaunch::planRefusesWhatAStartCannotCarry_data()
{
    QTest::addColumn<ArgumentPassing>("passing");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("imageFile");
    QTest::addColumn<bool>("canStart");

    // Built from a QChar because a C string literal would end at the NUL. The result has length 1
    // and is not empty.
    const QString nul(QChar(0));
    const auto separate = ArgumentPassing::Separate;
    const auto tail = ArgumentPassing::CommandLine;
    QTest::newRow("empty location") << separate << QString() << QStringLiteral("a.img") << false;
    // exec stops at the NUL, so "/bin/true<NUL>x" would run /bin/true.
    QTest::newRow("NUL in the location")
        << separate << QStringLiteral("/bin/true") + nul + QStringLiteral("x")
        << QStringLiteral("a.img") << false;
    QTest::newRow("NUL in the image file")
        << separate << QStringLiteral("/opt/viewer") << QStringLiteral("a") + nul + "b" << false;
    QTest::newRow("NUL in the image file, tail")
        << tail << QStringLiteral("/opt/viewer") << QStringLiteral("a") + nul + "b" << false;
    QTest::newRow("quote in the location, tail")
        << tail << QStringLiteral("C:/a\" b/viewer.exe") << QStringLiteral("a.img") << false;
    // A POSIX file name may hold a quotation mark; nothing parses it there.
    QTest::newRow("quote in the location, separate")
        << separate << QStringLiteral("/opt/a\" b/viewer") << QStringLiteral("a.img") << true;
}

void TestLaunch::planRefusesWhatAStartCannotCarry()
{
    QFETCH(ArgumentPassing, passing);
    QFETCH(QString, location);
    QFETCH(QString, imageFile);
    const LaunchPlan plan = makeLaunchPlan(location, imageFile, passing);
    // canStart and makesProcess are separate answers: a NUL in the image file gives false and
    // true. The window then has a process object but reports a failure.
    QTEST(plan.canStart(), "canStart");
    // Only an empty location makes no process at all.
    QCOMPARE(plan.makesProcess(), !location.isEmpty());
}

// No index line can hold a newline, so this one goes through the builder to a real start.
void TestLaunch::planHandsOverANewlineUnchanged()
{
    // Ends in a newline so that trimming would be noticed, and holds quotation marks, a tab and a
    // command substitution that a shell would act on.
    const QString imageFile = QStringLiteral("first line\nsecond \"line\"\t$(touch marker)\n");
    const LaunchPlan plan = makeLaunchPlan(m_standIn, imageFile);
    QProcess process;
    process.setProgram(plan.program);
    process.setArguments(plan.arguments);
    process.setWorkingDirectory(plan.workingDirectory);
    QVERIFY(process.startDetached());
    // A detached program writes its record some time after startDetached returns, so the test
    // polls until one complete run appears.
    QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
    const StandInRun run = readRecord(m_record).runs.first();
    QCOMPARE(run.argv.size(), 2);
    QCOMPARE(run.argv[1], imageFile);
    QCOMPARE(run.workingDirectory, QFileInfo(m_standIn).absolutePath());
    verifyNoMarker();
}

// --- Launching through the window ------------------------------------------------------

void TestLaunch::launchWithoutCurrentRowDoesNothing_data()
{
    QTest::addColumn<QString>("term"); // null: no search at all

    QTest::newRow("before any search") << QString();
    QTest::newRow("search found nothing") << QStringLiteral("no such texture");
    QTest::newRow("rows but none current") << QStringLiteral("@pair@");
}

void TestLaunch::launchWithoutCurrentRowDoesNothing()
{
    QFETCH(QString, term);
    const auto window = openWindow(term);
    // The location is valid on purpose: the missing current row is then the only reason for
    // nothing to start.
    window->lineEdit2->setText(m_standIn);
    QVERIFY(!window->listView1->currentIndex().isValid());
    const QString message = window->statusBar()->currentMessage();

    button(*window, "pushButton1")->click();
    // That something did not happen cannot be polled for, so the test gives a wrongly started
    // program time to write its record first.
    QTest::qWait(GraceMs);

    QCOMPARE(window->statusBar()->currentMessage(), message);
    QVERIFY(processObjects(*window).isEmpty());
    QVERIFY(!QFile::exists(m_record));
}

void TestLaunch::launchFailureIsReported_data()
{
    QTest::addColumn<QString>("location");
    // Whether a QProcess is expected below the window. Only the empty location stops before one is
    // made; the other rows get one whose start then fails.
    QTest::addColumn<bool>("processObject");

    const QString nul(QChar(0));
    const QString script
        = writeFile(m_rootPath + QStringLiteral("/script.sh"), "#!/bin/sh\ntouch marker\n");
    // Without the execute permission the script must not run. If something handed it to a shell
    // all the same, it would leave a marker.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QTest::newRow("empty location") << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << true;
    QTest::newRow("no such file") << m_rootPath + QStringLiteral("/viewer/missing") << true;
    QTest::newRow("not executable") << script << true;
    QTest::newRow("a directory") << m_rootPath + QStringLiteral("/viewer") << true;
    QTest::newRow("no such folder") << m_rootPath + QStringLiteral("/gone/standin") << true;
    QTest::newRow("newline in a folder name")
        << m_rootPath + QStringLiteral("/view\ner/standin") << true;
    // In each of these a real program stands at the front: it must not be the one run.
    QTest::newRow("text after a blank") << m_standIn + QStringLiteral(" alpha.img") << true;
    QTest::newRow("text after a newline") << m_standIn + QStringLiteral("\n--flag") << true;
    QTest::newRow("text after a NUL") << m_standIn + nul + QStringLiteral("x") << true;
    QTest::newRow("in quotation marks") << QLatin1Char('"') + m_standIn + QLatin1Char('"') << true;
    QTest::newRow("4,000 characters")
        << m_rootPath + QLatin1Char('/') + QString(4000, QLatin1Char('a')) << true;
}

void TestLaunch::launchFailureIsReported()
{
    QFETCH(QString, location);
    QFETCH(bool, processObject);

    const auto window = openWindow(imageTerm(0));
    QVERIFY(makeCurrent(*window, imageCases()[0].text));
    window->lineEdit2->setText(location);
    const QModelIndex current = window->listView1->currentIndex();

    button(*window, "pushButton1")->click();

    // Checked straight after the click, without polling, so the window has to report the failure
    // before its click handler returns.
    QCOMPARE(window->statusBar()->currentMessage(), FailureMessage);
    const QList<QProcess *> processes = processObjects(*window);
    QCOMPARE(processes.size(), processObject ? 1 : 0);
    // A failed start changes nothing the user gave or sees.
    QCOMPARE(window->lineEdit2->text(), location);
    QCOMPARE(resultModel(*window)->rowCount(), 1);
    // Comparing the index as well as the row count shows that the failure did not select another
    // row or clear the selection.
    QCOMPARE(window->listView1->currentIndex(), current);
    QTest::qWait(GraceMs);
    QVERIFY(!QFile::exists(m_record));
    verifyNoMarker();
}

void TestLaunch::launchKeepsToWhatAStartCarries_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("starts");
    QTest::newRow("at the limit of one argument") << longTextBytes[0] << true;
    QTest::newRow("one byte over") << longTextBytes[1] << false;
    QTest::newRow("200 KiB") << longTextBytes[2] << false;
}

// Takes the longest text that can be started and two that cannot through the real index, search
// and button. The process object exists either way; the status bar and the record tell the
// outcomes apart.
void TestLaunch::launchKeepsToWhatAStartCarries()
{
    QFETCH(qsizetype, bytes);
    QFETCH(bool, starts);

    const auto window = openWindow(longTerm(bytes));
    QVERIFY(makeCurrent(*window, longText(bytes)));
    window->lineEdit2->setText(m_standIn);
    const QString searchMessage = window->statusBar()->currentMessage();

    button(*window, "pushButton1")->click();

    const QList<QProcess *> processes = processObjects(*window);
    QCOMPARE(processes.size(), 1);
    if (starts) {
        QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
        // value(1) gives an empty string when the argument is missing, so the test fails on the
        // comparison instead of reading past the end of the list.
        QCOMPARE(readRecord(m_record).runs.first().argv.value(1), longText(bytes));
        QCOMPARE(window->statusBar()->currentMessage(), searchMessage);
        return;
    }
    QCOMPARE(window->statusBar()->currentMessage(), FailureMessage);
    // Refused before any start was tried, not by the system after a fork.
    QCOMPARE(processes.first()->error(), QProcess::UnknownError);
    QTest::qWait(GraceMs);
    QVERIFY(!QFile::exists(m_record));
}

void TestLaunch::launchPassesImageFileVerbatim_data()
{
    QTest::addColumn<qsizetype>("caseIndex");
    const QList<ImageCase> &cases = imageCases();
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].tag) << i;
}

void TestLaunch::launchPassesImageFileVerbatim()
{
    QFETCH(qsizetype, caseIndex);
    const QString imageFile = imageCases()[caseIndex].text;

    const auto window = openWindow(imageTerm(caseIndex));
    // Exactly one row shows that the search term found this case's line and no other, so the text
    // below can only come from it.
    QCOMPARE(resultModel(*window)->rowCount(), 1);
    QVERIFY(makeCurrent(*window, imageFile));
    window->lineEdit2->setText(m_standIn);
    const QString searchMessage = window->statusBar()->currentMessage();

    button(*window, "pushButton1")->click();

    QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
    const StandInRun run = readRecord(m_record).runs.first();
    QCOMPARE(run.argv.size(), 2);
    QCOMPARE(run.argv[1], imageFile);
    QCOMPARE(run.workingDirectory, QFileInfo(m_standIn).absolutePath());
    // Success says nothing: the search's message stays.
    QCOMPARE(window->statusBar()->currentMessage(), searchMessage);
    const QList<QProcess *> processes = processObjects(*window);
    QCOMPARE(processes.size(), 1);
    QVERIFY(processes.first()->objectName().isEmpty());
    QCOMPARE(window->lineEdit2->text(), m_standIn);
    verifyNoMarker();
}

// Installs several copies so that a wrong reading of the location would run a different file, or
// none. The expected program is an absolute path even where the location is relative.
void TestLaunch::launchRunsTheNamedFileInItsFolder_data()
{
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("program");

    const QString blanks = m_rootPath + QStringLiteral("/folder with  blanks/ sub dir ");
    installStandIn(blanks + QStringLiteral("/standin"));
    // "stand" would run if the location were cut at its first blank.
    const QString decoyFolder = m_rootPath + QStringLiteral("/decoy");
    installStandIn(decoyFolder + QStringLiteral("/stand"));
    installStandIn(decoyFolder + QStringLiteral("/stand in "));
    const QString bare = m_rootPath + QStringLiteral("/bare");
    installStandIn(bare + QStringLiteral("/standin"));

    QTest::newRow("absolute") << m_rootPath << m_standIn << m_standIn;
    QTest::newRow("folder names with blanks")
        << m_rootPath << blanks + QStringLiteral("/standin") << blanks + QStringLiteral("/standin");
    QTest::newRow("file name with blanks beside a decoy")
        << m_rootPath << decoyFolder + QStringLiteral("/stand in ")
        << decoyFolder + QStringLiteral("/stand in ");
    // Found in the current folder, not on the search path.
    QTest::newRow("bare name") << bare << QStringLiteral("standin")
                               << bare + QStringLiteral("/standin");
    QTest::newRow("relative with blanks")
        << m_rootPath << QStringLiteral("folder with  blanks/ sub dir /standin")
        << blanks + QStringLiteral("/standin");
    QTest::newRow("relative with ..") << bare << QStringLiteral("../viewer/standin") << m_standIn;
}

void TestLaunch::launchRunsTheNamedFileInItsFolder()
{
    QFETCH(QString, currentFolder);
    QFETCH(QString, location);
    QFETCH(QString, program);

    const auto window = openWindow(QStringLiteral("@pair@"));
    QVERIFY(makeCurrent(*window, QStringLiteral("second file.img")));
    window->lineEdit2->setText(location);
    // Has to come after openWindow, which switches to the root to load the index. The location
    // must therefore be resolved when the button is clicked, not when the window opens.
    QVERIFY(QDir::setCurrent(currentFolder));

    button(*window, "pushButton1")->click();

    QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
    const StandInRun run = readRecord(m_record).runs.first();
    QCOMPARE(run.argv.size(), 2);
    // argv[0] may still contain "..", as in the last data row, so both sides are resolved before
    // they are compared.
    QCOMPARE(canonical(run.argv[0]), canonical(program));
    QCOMPARE(run.argv[1], QStringLiteral("second file.img"));
    QCOMPARE(run.workingDirectory, canonical(QFileInfo(program).absolutePath()));
    QCOMPARE(processObjects(*window).size(), 1);
}

// The second click comes without waiting for the first program. Two pids and two process objects
// show that launches neither share a process nor replace each other.
void TestLaunch::twoLaunchesStartTwoProcesses()
{
    const auto window = openWindow(QStringLiteral("@pair@"));
    QVERIFY(makeCurrent(*window, QStringLiteral("first.img")));
    window->lineEdit2->setText(m_standIn);

    button(*window, "pushButton1")->click();
    button(*window, "pushButton1")->click();

    QTRY_COMPARE(readRecord(m_record).runs.size(), 2);
    const StandInRecord record = readRecord(m_record);
    QVERIFY(record.runs[0].pid != record.runs[1].pid);
    for (const StandInRun &run : record.runs)
        QCOMPARE(run.argv.value(1), QStringLiteral("first.img"));
    QCOMPARE(processObjects(*window).size(), 2);
}

void TestLaunch::doubleClickLaunchesThatRow_data()
{
    QTest::addColumn<bool>("withLocation");
    QTest::newRow("launches the row") << true;
    QTest::newRow("empty location fails") << false;
}

void TestLaunch::doubleClickLaunchesThatRow()
{
    QFETCH(bool, withLocation);

    const auto window = openWindow(QStringLiteral("@pair@"));
    // Simulated clicks need a visible window, and visualRect needs a laid-out view to give the
    // place of the row.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(makeCurrent(*window, QStringLiteral("first.img")));
    // Otherwise the field keeps what a new window starts with, and the failure expected below
    // relies on that being empty.
    if (withLocation)
        window->lineEdit2->setText(m_standIn);
    const QString searchMessage = window->statusBar()->currentMessage();

    // The other row: the click itself has to make it current.
    const ResultModel *model = resultModel(*window);
    // The order of the two rows is not assumed: if row 0 is not the wanted one, row 1 is taken,
    // and the next line confirms the choice.
    const int row = model->text(0, 0) == QStringLiteral("second file.img") ? 0 : 1;
    QCOMPARE(model->text(row, 0), QStringLiteral("second file.img"));
    const QRect rect = window->listView1->visualRect(model->index(row, 0));
    QVERIFY(rect.isValid());
    // What a real double-click delivers: QTest::mouseDClick alone sends no press, and the
    // view reports a double-click only on the row the press went to.
    QWidget *viewport = window->listView1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());

    if (withLocation) {
        QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
        QCOMPARE(
            readRecord(m_record).runs.first().argv.value(1), QStringLiteral("second file.img"));
        QCOMPARE(window->statusBar()->currentMessage(), searchMessage);
    } else {
        QCOMPARE(window->statusBar()->currentMessage(), FailureMessage);
        QVERIFY(processObjects(*window).isEmpty());
    }
}

void TestLaunch::startedProgramOutlivesTheWindow()
{
    m_release = m_rootPath + QStringLiteral("/release-%1").arg(m_testNumber);
    qputenv("OXBROOK_STANDIN_WAIT_FOR", QFile::encodeName(m_release));

    auto window = openWindow(QStringLiteral("@pair@"));
    QVERIFY(makeCurrent(*window, QStringLiteral("first.img")));
    window->lineEdit2->setText(m_standIn);
    button(*window, "pushButton1")->click();
    QTRY_COMPARE(readRecord(m_record).runs.size(), 1);
    const qint64 pid = readRecord(m_record).runs.first().pid;
    QCOMPARE(processObjects(*window).size(), 1);
    // A QPointer becomes null when its object is destroyed, which lets the test ask about the
    // object after the window is gone.
    const QPointer<QProcess> processObject = processObjects(*window).first();

    window.reset();

    // The process object went with the window; the program it started did not.
    QVERIFY(processObject.isNull());
    QTest::qWait(GraceMs);
    // Signal 0 is not delivered; kill only reports whether the process exists, and 0 means that it
    // does.
    QCOMPARE(kill(pid_t(pid), 0), 0);
    QVERIFY(readRecord(m_record).left.isEmpty());
    // Only a program that was still running can report leaving once released.
    writeFile(m_release, {});
    // The record must name exactly the pid read before the window closed, so the same program ran
    // on and left in its own time.
    QTRY_COMPARE(readRecord(m_record).left, QList<qint64> {pid});
}

// --- Browsing for the program ----------------------------------------------------------

void TestLaunch::browse_data()
{
    QTest::addColumn<QString>("answer"); // null: cancel
    QTest::addColumn<QString>("expected");

    const QString typed = QStringLiteral("typed before");
    QTest::newRow("chosen file replaces the field") << m_standIn << m_standIn;
    const QString blanks = m_rootPath + QStringLiteral("/folder with  blanks/ sub dir /standin");
    installStandIn(blanks);
    QTest::newRow("chosen file with blanks") << blanks << blanks;
    QTest::newRow("cancel keeps the field") << QString() << typed;
}

// The field starts with the text that the cancel row expects back, so the literal here and the one
// in the data function must stay the same.
void TestLaunch::browse()
{
    QFETCH(QString, answer);

    const auto window = openWindow(QStringLiteral("@pair@"));
    QVERIFY(makeCurrent(*window, QStringLiteral("first.img")));
    window->lineEdit2->setText(QStringLiteral("typed before"));
    const QString message = window->statusBar()->currentMessage();

    // Set before the click, because the click opens the dialog and the checks below read what it
    // showed as soon as click returns.
    answerNextFileDialog(answer);
    button(*window, "pushButton2")->click();

    QCOMPARE(lastFileDialogObjectName(), QStringLiteral("open file dialog"));
    QCOMPARE(lastFileDialogTitle(), QStringLiteral("Choose SparkIV"));
    QStringList filters {QStringLiteral("Executable (*.exe)")};
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    // Programs on these systems usually have no .exe ending, so the first filter alone would hide
    // them.
    filters << QStringLiteral("All files (*)");
#endif
    QCOMPARE(lastFileDialogNameFilters(), filters);
    // The starting folder is checked only where /home exists. Both sides are resolved because
    // /home may be a symbolic link.
    if (QFileInfo(QStringLiteral("/home")).isDir())
        QCOMPARE(canonical(lastFileDialogDirectory()), canonical(QStringLiteral("/home")));

    QTEST(window->lineEdit2->text(), "expected");
    // Browsing only fills the field: no message, no start.
    QCOMPARE(window->statusBar()->currentMessage(), message);
    QVERIFY(processObjects(*window).isEmpty());
    QTest::qWait(GraceMs);
    QVERIFY(!QFile::exists(m_record));
}

// Creates the QApplication that the windows need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
