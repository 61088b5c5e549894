// SPDX-License-Identifier: MIT
// Starting the viewer on Windows, through the real window: the command line it is given
// (the program in quotation marks, one blank, the image file text as it stands), how a C
// runtime splits that line, and the folder it runs in. A stand-in program records all three.
#include "form1.h"
#include "resultmodel.h"
#include "resultview.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

#include <windows.h>

namespace {

const QString FailureMessage
    = QStringLiteral("Failed to start SparkIV.\nCheck the location of the program is correct.");

// Long enough for a wrongly started program to have left a record.
constexpr int GraceMs = 500;

struct StandInRun
{
    QString workingFolder;
    QString commandLine;
    QStringList argv;
};

// Returns the complete records in the file, oldest first. A file that does not exist yet gives an
// empty list, so a test can poll this while the program is still starting.
QList<StandInRun> readRuns(const QString &path)
{
    QFile file(path);
    QList<StandInRun> runs;
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    const QList<QByteArray> fields = file.readAll().split('\0');
    // The last field follows the final NUL: empty, or a record still being written.
    const qsizetype complete = fields.size() - 1;
    qsizetype at = 0;
    // A record is five fields plus argc arguments. With argc 2 the file splits into eight pieces,
    // of which seven are complete: 0 + 5 + 2 does not exceed 7, so the record is taken, "at"
    // becomes 7 and the loop ends.
    while (at + 5 <= complete && fields[at] == "R") {
        const int argc = fields[at + 4].toInt();
        // The arguments are not all there yet. The whole record is left for a later read rather
        // than returned with a short argv.
        if (at + 5 + argc > complete)
            break;
        StandInRun run;
        run.workingFolder = QString::fromUtf8(fields[at + 2]);
        run.commandLine = QString::fromUtf8(fields[at + 3]);
        for (int i = 0; i < argc; ++i)
            run.argv << QString::fromUtf8(fields[at + 5 + i]);
        runs << run;
        at += 5 + argc;
    }
    return runs;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Image-file texts as column 0 shows them, and the arguments after argv[0] that a C
// runtime makes of them. None holds ':', a TAB or "//", which no column 0 can.
struct ImageCase
{
    const char *tag;
    QString text;
    QStringList arguments;
};

// A case is known by its position here: initTestCase writes the index from it and the data rows
// hand it to the test, so both must go through this one list.
const QList<ImageCase> &imageCases()
{
    static const QList<ImageCase> cases {
        {"plain", QStringLiteral("alpha.img"), {QStringLiteral("alpha.img")}},
        {"blanks inside and around", QStringLiteral(" two  blanks .img "),
            {QStringLiteral("two"), QStringLiteral("blanks"), QStringLiteral(".img")}},
        {"quotation marks", QStringLiteral("say \"cheese\" it's.img"),
            {QStringLiteral("say"), QStringLiteral("cheese"), QStringLiteral("it's.img")}},
        {"quoted by the index", QStringLiteral("\"a b.img\""), {QStringLiteral("a b.img")}},
        {"backslashes", QStringLiteral("textures\\harbour\\crane 01.img"),
            {QStringLiteral("textures\\harbour\\crane"), QStringLiteral("01.img")}},
        {"backslash before a quote", QStringLiteral("textures\\a b\\\"x\".img\\"),
            {QStringLiteral("textures\\a"), QStringLiteral("b\"x.img\\")}},
        {"quoted folder ending in a backslash", QStringLiteral("\"\\images\\\""),
            {QStringLiteral("\\images\"")}},
        {"empty", QString(), {}},
        {"non-ASCII", QStringLiteral("bild_\u00e4\u00f6\u00fc_\u20ac_\u65e5\u672c.img"),
            {QStringLiteral("bild_\u00e4\u00f6\u00fc_\u20ac_\u65e5\u672c.img")}},
        // No command interpreter stands between: its characters arrive as they are.
        {"command interpreter characters", QStringLiteral("100% ^& a|b <c> %PATH%.img"),
            {QStringLiteral("100%"), QStringLiteral("^&"), QStringLiteral("a|b"),
                QStringLiteral("<c>"), QStringLiteral("%PATH%.img")}},
    };
    return cases;
}

// The closing @ keeps one term from being part of another once numbers reach two digits: "@img1@"
// does not occur in "@img10@".
QString imageTerm(qsizetype index)
{
    return QStringLiteral("@img%1@").arg(index);
}

// Where Qt's file dialog keeps its state, and the folder it last showed.
const wchar_t *const QtProjectKey = L"Software\\QtProject";
const wchar_t *const FileDialogKey = L"Software\\QtProject\\OrganizationDefaults\\FileDialog";
const wchar_t *const LastVisited = L"lastVisited";

// Any failure to open the key counts as absence, a refused access too.
bool userKeyExists(const wchar_t *path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// With no buffers given, the call only tells whether the value is there, whatever its type.
bool lastVisitedExists()
{
    return RegGetValueW(
               HKEY_CURRENT_USER, FileDialogKey, LastVisited, RRF_RT_ANY, nullptr, nullptr, nullptr)
        == ERROR_SUCCESS;
}

} // namespace

// Qt Test calls a _data function after initTestCase but before the init of its rows. Data
// functions may therefore use m_rootPath and m_standIn, but not m_record, which still names the
// previous row's file.
class TestWindowsLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void commandLineCarriesTheImageFileVerbatim_data();
    void commandLineCarriesTheImageFileVerbatim();
    void locationForms_data();
    void locationForms();
    void locationsThatCannotStart_data();
    void locationsThatCannotStart();
    void commandLineKeepsToItsLimit_data();
    void commandLineKeepsToItsLimit();
    void browseWritesTheChosenProgram_data();
    void browseWritesTheChosenProgram();
    void dialogsLeaveTheRegistryAlone_data();
    void dialogsLeaveTheRegistryAlone();

private:
    std::unique_ptr<Form1> openWindow(const QString &term) const;
    QString installStandIn(const QString &folder, const QString &name) const;

    QTemporaryDir m_root;
    // The canonical path of m_root. Paths are compared as text with what the started program
    // reports, so one spelling of the folder has to be used throughout.
    QString m_rootPath;
    QString m_standIn; // root\viewer\standin.exe
    QString m_record;
    // Counts data rows as well as tests and is never set back, so no record name comes twice.
    int m_testNumber = 0;
    // Image-file texts that make the stand-in's command line as long as Windows allows, its
    // NUL included, and one character longer: found by "@limit0@" and "@limit1@".
    QString m_longestText;
    QString m_tooLongText;
};

QString TestWindowsLaunch::installStandIn(const QString &folder, const QString &name) const
{
    const QString built
        = QCoreApplication::applicationDirPath() + QStringLiteral("/oxbrook_windows_standin.exe");
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, and two data functions install the same "Stand In.exe".
    QFile::remove(path);
    if (!QFile::copy(built, path))
        qFatal("cannot copy the stand-in to %s", qPrintable(path));
    return path;
}

void TestWindowsLaunch::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_rootPath = QFileInfo(m_root.path()).canonicalFilePath();
    // A drive letter is what makes this a Windows path.
    QVERIFY2(m_rootPath.size() > 2 && m_rootPath[1] == u':', qPrintable(m_rootPath));
    m_standIn
        = installStandIn(m_rootPath + QStringLiteral("/viewer"), QStringLiteral("standin.exe"));

    QByteArray index = "// launch fixture\n";
    const QList<ImageCase> &cases = imageCases();
    for (qsizetype i = 0; i < cases.size(); ++i)
        index += cases[i].text.toUtf8() + ':' + imageTerm(i).toUtf8() + '\n';
    // The quoted program, one blank, the text, and the closing NUL: 32,767 characters.
    const qsizetype room = 32767 - (native(m_standIn).size() + 2) - 1 - 1;
    // For a program path of 50 characters the room is 32767 - 52 - 1 - 1 = 32713. This text then
    // fills the line exactly, and the next one, of 32714, would need 32768. A text of L alone has
    // no blank or quotation mark, so it arrives as a single argument.
    m_longestText = QString(room, QLatin1Char('L'));
    m_tooLongText = QString(room + 1, QLatin1Char('L'));
    index += m_longestText.toUtf8() + ":@limit0@\n" + m_tooLongText.toUtf8() + ":@limit1@\n";
    // UTF-8 by its byte-order mark, whatever the code page.
    writeFile(m_rootPath + QStringLiteral("/vozevoviz_1.txt"), "\xEF\xBB\xBF" + index);
}

void TestWindowsLaunch::init()
{
    ++m_testNumber;
    m_record = m_rootPath + QStringLiteral("/records/%1.rec").arg(m_testNumber);
    QDir().mkpath(QFileInfo(m_record).absolutePath());
    // The started program inherits this, so it has to be set before the button is clicked.
    qputenv("OXBROOK_STANDIN_RECORD", m_record.toUtf8());
    // Undoes the change of folder that locationForms makes.
    QDir::setCurrent(m_rootPath);
}

// Opens a window, searches for the term and selects the row if exactly one was found. With no row
// or several, nothing is selected here, so callers use terms that are unique in the index.
std::unique_ptr<Form1> TestWindowsLaunch::openWindow(const QString &term) const
{
    // The window loads its index from the current folder.
    QDir::setCurrent(m_rootPath);
    auto window = std::make_unique<Form1>();
    window->lineEdit1->setText(term);
    window->editFind();
    if (resultModel(*window)->rowCount() == 1)
        window->listView1->setCurrentIndex(resultModel(*window)->index(0, 0));
    return window;
}

void TestWindowsLaunch::commandLineCarriesTheImageFileVerbatim_data()
{
    QTest::addColumn<qsizetype>("caseIndex");
    const QList<ImageCase> &cases = imageCases();
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].tag) << i;
}

// Checks the raw command line as well as the parsed arguments: the first shows that nothing was
// quoted or escaped on the way, the second what a program makes of it.
void TestWindowsLaunch::commandLineCarriesTheImageFileVerbatim()
{
    QFETCH(qsizetype, caseIndex);
    const ImageCase &imageCase = imageCases()[caseIndex];

    const auto window = openWindow(imageTerm(caseIndex));
    QCOMPARE(resultModel(*window)->rowCount(), 1);
    QCOMPARE(resultModel(*window)->text(0, 0), imageCase.text);
    window->lineEdit2->setText(native(m_standIn));
    // Taken before the click, because a successful start must leave the message of the search
    // standing.
    const QString searchMessage = window->statusBar()->currentMessage();

    button(*window, "pushButton1")->click();

    // The program runs on its own and writes its record some time after the click, hence the
    // polling.
    QTRY_COMPARE(readRuns(m_record).size(), 1);
    const StandInRun run = readRuns(m_record).first();
    const QString program = native(m_standIn);
    // For the first case this is the quoted program followed by " alpha.img". For the empty text
    // the line still ends in the blank.
    QCOMPARE(run.commandLine, QLatin1Char('"') + program + QStringLiteral("\" ") + imageCase.text);
    QCOMPARE(run.argv.value(0), program);
    QCOMPARE(run.argv.mid(1), imageCase.arguments);
    // The test itself runs in m_rootPath, so this holds only if the program is given its own
    // folder to run in.
    QCOMPARE(run.workingFolder, native(QFileInfo(m_standIn).absolutePath()));
    QCOMPARE(window->statusBar()->currentMessage(), searchMessage);
}

void TestWindowsLaunch::locationForms_data()
{
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("program"); // as the command line names it
    QTest::addColumn<QString>("workingFolder");

    const QString viewer = native(m_rootPath + QStringLiteral("/viewer"));
    const QString standIn = native(m_standIn);
    const QString spaced
        = m_rootPath + QStringLiteral("/Bilder \u00e4\u00f6\u00fc \u20ac/Spark IV");
    installStandIn(spaced, QStringLiteral("Stand In.exe"));
    // "stand.exe" would run if the line were cut at the first blank of the program.
    const QString decoy = m_rootPath + QStringLiteral("/decoy");
    installStandIn(decoy, QStringLiteral("stand.exe"));
    installStandIn(decoy, QStringLiteral("stand in.exe"));
    const QString built = native(
        QCoreApplication::applicationDirPath() + QStringLiteral("/oxbrook_windows_standin.exe"));

    QTest::newRow("backslashes") << m_rootPath << standIn << standIn << viewer;
    QTest::newRow("forward slashes") << m_rootPath << m_standIn << standIn << viewer;
    QTest::newRow("mixed separators")
        << m_rootPath << m_rootPath + QStringLiteral("\\viewer/standin.exe") << standIn << viewer;
    QTest::newRow("blanks and non-ASCII in the folders")
        << m_rootPath << native(spaced + QStringLiteral("/Stand In.exe"))
        << native(spaced + QStringLiteral("/Stand In.exe")) << native(spaced);
    QTest::newRow("file name with a blank beside a decoy")
        << m_rootPath << native(decoy + QStringLiteral("/stand in.exe"))
        << native(decoy + QStringLiteral("/stand in.exe")) << native(decoy);
    QTest::newRow("relative with backslashes")
        << m_rootPath << QStringLiteral("viewer\\standin.exe") << standIn << viewer;
    // The two expectations differ on purpose: the command line keeps the ".." as
    // decoy\..\viewer\standin.exe, while the working folder is reported resolved, as viewer.
    QTest::newRow("relative with ..")
        << m_rootPath + QStringLiteral("/decoy") << QStringLiteral("..\\viewer\\standin.exe")
        << native(decoy + QStringLiteral("/../viewer/standin.exe")) << viewer;
    QTest::newRow("another drive")
        << m_rootPath << built << built << native(QCoreApplication::applicationDirPath());
}

void TestWindowsLaunch::locationForms()
{
    QFETCH(QString, currentFolder);
    QFETCH(QString, location);
    QFETCH(QString, program);

    const auto window = openWindow(imageTerm(0));
    window->lineEdit2->setText(location);
    // Only after openWindow, which goes to m_rootPath to load the index. A relative location is
    // then resolved against this folder when the button is clicked.
    QVERIFY(QDir::setCurrent(currentFolder));

    button(*window, "pushButton1")->click();

    QTRY_COMPARE(readRuns(m_record).size(), 1);
    const StandInRun run = readRuns(m_record).first();
    QCOMPARE(run.commandLine, QLatin1Char('"') + program + QStringLiteral("\" alpha.img"));
    QCOMPARE(run.argv, QStringList({program, QStringLiteral("alpha.img")}));
    QTEST(run.workingFolder, "workingFolder");
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Found 1 results"));
}

void TestWindowsLaunch::locationsThatCannotStart_data()
{
    QTest::addColumn<QString>("location");

    const QString standIn = native(m_standIn);
    // The field takes a bare path, so quotation marks count as part of the name.
    QTest::newRow("in quotation marks") << QLatin1Char('"') + standIn + QLatin1Char('"');
    // Put between quotation marks unchecked, this would read as the program ...\viewer with the
    // argument x\standin.exe.
    QTest::newRow("a quotation mark inside")
        << native(m_rootPath + QStringLiteral("/viewer\" \"x/standin.exe"));
    // The location is not split at a blank: the whole text names a file, and there is none called
    // "standin.exe alpha.img".
    QTest::newRow("text after a blank") << standIn + QStringLiteral(" alpha.img");
    QTest::newRow("no such file") << native(m_rootPath + QStringLiteral("/viewer/missing.exe"));
    QTest::newRow("a folder") << native(m_rootPath + QStringLiteral("/viewer"));
    QTest::newRow("no such drive") << QStringLiteral("Q:\\viewer\\standin.exe");
}

void TestWindowsLaunch::locationsThatCannotStart()
{
    QFETCH(QString, location);

    const auto window = openWindow(imageTerm(0));
    window->lineEdit2->setText(location);

    button(*window, "pushButton1")->click();

    // Compared without polling: the failure has to be known by the time the click returns.
    QCOMPARE(window->statusBar()->currentMessage(), FailureMessage);
    QCOMPARE(window->lineEdit2->text(), location);
    // An empty record straight after the click would prove nothing, since a program started by
    // mistake needs time to write.
    QTest::qWait(GraceMs);
    QVERIFY(readRuns(m_record).isEmpty());
}

void TestWindowsLaunch::commandLineKeepsToItsLimit_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("starts");
    QTest::newRow("as long as Windows allows") << QStringLiteral("@limit0@") << true;
    QTest::newRow("one character longer") << QStringLiteral("@limit1@") << false;
}

void TestWindowsLaunch::commandLineKeepsToItsLimit()
{
    QFETCH(QString, term);
    QFETCH(bool, starts);

    const auto window = openWindow(term);
    QCOMPARE(resultModel(*window)->rowCount(), 1);
    window->lineEdit2->setText(native(m_standIn));
    const QString searchMessage = window->statusBar()->currentMessage();

    button(*window, "pushButton1")->click();

    if (starts) {
        QTRY_COMPARE(readRuns(m_record).size(), 1);
        // The whole text must arrive; a line cut short to fit would still have started the
        // program.
        QCOMPARE(readRuns(m_record).first().argv.value(1), m_longestText);
        QCOMPARE(window->statusBar()->currentMessage(), searchMessage);
        return;
    }
    QCOMPARE(window->statusBar()->currentMessage(), FailureMessage);
    QTest::qWait(GraceMs);
    QVERIFY(readRuns(m_record).isEmpty());
}

void TestWindowsLaunch::browseWritesTheChosenProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("typedWithBackslashes");

    const QString spaced
        = m_rootPath + QStringLiteral("/Bilder \u00e4\u00f6\u00fc \u20ac/Spark IV");
    installStandIn(spaced, QStringLiteral("Stand In.exe"));
    QTest::newRow("typed with backslashes") << m_standIn << true;
    QTest::newRow("typed with forward slashes") << m_standIn << false;
    QTest::newRow("blanks and non-ASCII") << spaced + QStringLiteral("/Stand In.exe") << true;
}

void TestWindowsLaunch::browseWritesTheChosenProgram()
{
    QFETCH(QString, program);
    QFETCH(bool, typedWithBackslashes);

    const auto window = openWindow(imageTerm(0));
    // Arranged before the click, which runs the browse to its end: the lines after it read the
    // result at once.
    answerNextFileDialog(typedWithBackslashes ? native(program) : program);
    button(*window, "pushButton2")->click();

    // Windows programs end in ".exe": no other filter is offered.
    QCOMPARE(lastFileDialogNameFilters(), QStringList {QStringLiteral("Executable (*.exe)")});
    // The field holds the path exactly as the dialog gives it, in Qt's separators.
    QCOMPARE(window->lineEdit2->text(), QDir::fromNativeSeparators(program));
    // What the field now holds starts that program.
    button(*window, "pushButton1")->click();
    QTRY_COMPARE(readRuns(m_record).size(), 1);
    QCOMPARE(readRuns(m_record).first().argv.value(0), native(program));
}

void TestWindowsLaunch::dialogsLeaveTheRegistryAlone_data()
{
    QTest::addColumn<bool>("fileOpen"); // else the browse for the viewer
    QTest::newRow("File > Open") << true;
    QTest::newRow("browse") << false;
}

// Qt's dialog would write the folder it showed as it closes. Only that one value is taken
// away first, which costs a user nothing but the folder a Qt dialog opens in.
void TestWindowsLaunch::dialogsLeaveTheRegistryAlone()
{
    QFETCH(bool, fileOpen);
    const bool keyBefore = userKeyExists(QtProjectKey);
    // The result is not checked, because the value may not have been there; the next line makes
    // sure that it is gone.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, FileDialogKey, LastVisited);
    QVERIFY(!lastVisitedExists());
    {
        // The inner block destroys the window before the registry is looked at, so anything
        // written while it closes is caught too.
        const auto window = openWindow(imageTerm(0));
        answerNextFileDialog(QString());
        if (fileOpen)
            action(*window, "fileOpenAction")->trigger();
        else
            button(*window, "pushButton2")->click();
        // Without this the test would also pass if no dialog had opened.
        QCOMPARE(lastFileDialogObjectName(), QStringLiteral("open file dialog"));
    }
    // Compared with the state before, as a user of other Qt programs may already have the key.
    QCOMPARE(userKeyExists(QtProjectKey), keyBefore);
    QVERIFY(!lastVisitedExists());
}

QTEST_MAIN(TestWindowsLaunch)
#include "tst_windowslaunch.moc"
