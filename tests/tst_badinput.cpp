// SPDX-License-Identifier: MIT
// Hostile files through both loads, and hostile terms through the search, in the real
// window: nothing crashes or hangs, every failure is reported, and nothing is lost.
#include "collation.h"
#include "form1.h"
#include "indexloader.h"
#include "memorypolicy.h"
#include "processwide.h"
#include "resultmodel.h"
#include "resultview.h"
#include "workerpool.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "coresupport.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a user might hand either load.
enum class Case {
    NulBytes,
    InvalidUtf8,
    Utf16LoneSurrogates,
    Utf16OddLastByte,
    Utf32BadValues,
    HugeLine,
    Empty,
    CommentsOnly,
    Directory,
    Fifo,
    Socket,
    DevZero,
    DevUrandom,
    DevNull,
    Unreadable,
    ThroughAFile,
    DanglingSymlink,
    SymlinkLoop,
    Vanishes,
};

constexpr qsizetype HugeBytes = 100 << 20;

// A byte literal with its NUL bytes, without the closing one.
template<size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    for (char16_t unit : codeUnits)
        text.append(QChar(unit));
    return text;
}

QByteArray utf16le(const QString &text)
{
    return utf16(text, QSysInfo::LittleEndian);
}

QByteArray utf32le(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (quint32 value : values) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xFF));
    }
    return bytes;
}

struct Content
{
    QByteArray bytes;
    QStringList lines;
};

// The bytes of a case that is a regular file, and the lines it must load as.
Content contentOf(Case kind)
{
    const QChar bad = QChar::ReplacementCharacter;
    switch (kind) {
    case Case::NulBytes:
        return {raw("a\0b.img:c\0d\n\0\0\n\x01\x7F\n"),
            {QString("a") + QChar(0) + "b.img:c" + QChar(0) + "d", QString(2, QChar(0)),
                units({0x01, 0x7F})}};
    case Case::InvalidUtf8:
        // Latin-1 bytes, stray and overlong bytes; the very last byte is bad too.
        return {QByteArray("caf\xE9.img:t\xE9x\nx\xFF\xFEy\n\xC0\x80:z\nlast\xE9"),
            {QString("caf") + bad + ".img:t" + bad + "x", QString("x") + bad + bad + "y",
                QString(2, bad) + ":z", QString("last") + bad}};
    case Case::Utf16LoneSurrogates: {
        // Unpaired halves are no characters: each becomes U+FFFD, a pair stays.
        const QString text = "a.img:" + units({0xD800}) + "\nb" + units({0xDC00}) + ":t\r\npair"
            + units({0xD83D, 0xDE00}) + "\nend" + units({0xDBFF});
        return {"\xFF\xFE" + utf16le(text),
            {QString("a.img:") + bad, QString("b") + bad + ":t", "pair" + units({0xD83D, 0xDE00}),
                QString("end") + bad}};
    }
    case Case::Utf16OddLastByte:
        return {raw("\xFE\xFF\0a\0:\0b\0\n\0cx"), {"a:b", QString("c") + bad}};
    case Case::Utf32BadValues:
        // A value past U+10FFFF, surrogate values that would pair, then a last unit cut
        // short.
        return {"\xFF\xFE" + QByteArray(2, '\0')
                + utf32le({'a', ':', 0x110000, '\n', 0xD83D, 0xDE00, '\n', 'b'}) + raw("\x01\x02"),
            {QString("a:") + bad, QString(2, bad), QString("b") + bad}};
    case Case::Empty:
        return {QByteArray(), {}};
    case Case::CommentsOnly:
        return {"// one\n  // two\nx//y\r\n\n//", {}};
    case Case::HugeLine: {
        QByteArray bytes = "huge.img:";
        bytes.append(HugeBytes - bytes.size(), 'x');
        return {bytes, {}}; // checked without a second copy of the text
    }
    default:
        return {};
    }
}

bool isContent(Case kind)
{
    return kind <= Case::CommentsOnly;
}

// Cases that Qt's file dialog will not let a user pick (it says "File not found" or
// walks into a folder): File > Open meets them when the chosen file is replaced by one
// between the dialog and the read.
bool appearsAfterTheDialog(Case kind)
{
    return kind == Case::Directory || kind == Case::ThroughAFile || kind == Case::DanglingSymlink
        || kind == Case::SymlinkLoop || kind == Case::Vanishes;
}

QString devicePath(Case kind)
{
    switch (kind) {
    case Case::DevZero:
        return QStringLiteral("/dev/zero");
    case Case::DevUrandom:
        return QStringLiteral("/dev/urandom");
    case Case::DevNull:
        return QStringLiteral("/dev/null");
    default:
        return QString();
    }
}

// A listening-capable Unix socket at `path`; the descriptor stays open with the test.
int makeSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        qFatal("cannot make a socket at %s", name.constData());
    std::copy(name.begin(), name.end(), address.sun_path);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        qFatal("cannot bind a socket at %s", name.constData());
    return fd;
}

void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Makes the case at `path` (whatever stands there goes first). Returns a socket's
// descriptor, or -1.
int placeCase(Case kind, const QString &path)
{
    removeEntry(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (isContent(kind)) {
        writeFile(path, contentOf(kind).bytes);
        return -1;
    }
    switch (kind) {
    case Case::Directory:
        QDir().mkpath(path);
        writeFile(path + "/inside.txt", "x.img:y\n");
        break;
    case Case::Fifo:
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("mkfifo failed");
        break;
    case Case::Socket:
        return makeSocket(path);
    case Case::DevZero:
    case Case::DevUrandom:
    case Case::DevNull:
        QFile::link(devicePath(kind), path);
        break;
    case Case::Unreadable:
        writeFile(path, "secret.img:t\n");
        QFile::setPermissions(path, {});
        break;
    case Case::ThroughAFile:
        // The last folder of the path is a plain file: ENOTDIR, for root as well.
        writeFile(folder + "/plain", "not a folder\n");
        QFile::link(folder + "/plain/" + QFileInfo(path).fileName(), path);
        break;
    case Case::DanglingSymlink:
        QFile::link(folder + "/nothing-here.txt", path);
        break;
    case Case::SymlinkLoop:
        QFile::link(path + ".other", path);
        QFile::link(path, path + ".other");
        break;
    case Case::Vanishes:
    default:
        break;
    }
    return -1;
}

// Root reads every file whatever its mode; for the unreadable case, file access runs as
// "nobody". The file-system uid is per thread and taken back at once, unlike setuid.
class ReadAsNobody
{
public:
    explicit ReadAsNobody(bool wanted)
        : m_active(wanted && geteuid() == 0)
    {
        if (m_active)
            setfsuid(65534);
    }
    ~ReadAsNobody()
    {
        if (m_active)
            setfsuid(0);
    }
    ReadAsNobody(const ReadAsNobody &) = delete;
    ReadAsNobody &operator=(const ReadAsNobody &) = delete;

private:
    bool m_active;
};

// Runs `swap` when the file dialog accepts its file, before the window reads it.
class OnFileChosen : public QObject
{
public:
    explicit OnFileChosen(std::function<void()> swap)
        : m_swap(std::move(swap))
    {
        qApp->installEventFilter(this);
    }
    ~OnFileChosen() override { qApp->removeEventFilter(this); }

    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && !m_connected) {
            m_connected = true;
            connect(dialog, &QFileDialog::fileSelected, this, [this] {
                m_swap();
                m_ran = true;
            });
        }
        return false;
    }

private:
    std::function<void()> m_swap;
    bool m_connected = false;
    bool m_ran = false;
};

QString message(const Form1 &window)
{
    return statusMessage(window);
}

void search(Form1 &window, const QString &term)
{
    searchFor(window, term);
}

QStringList shownImageFiles(const Form1 &window)
{
    QStringList texts;
    for (int row = 0; row < resultModel(window)->rowCount(); ++row)
        texts.append(resultModel(window)->text(row, 0));
    texts.sort();
    return texts;
}

const QByteArray previousIndex = "keep/one.img:alpha\nkeep/two.img:beta\n";

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startUpLoad_data() { addCases(); }
    void startUpLoad();
    void fileOpen_data() { addCases(); }
    void fileOpen();
    void hostileTerms_data();
    void hostileTerms();
    void memoryRunsOut_data();
    void memoryRunsOut();
    void aHugeRowNeitherAbortsNorIsLost_data();
    void aHugeRowNeitherAbortsNorIsLost();

private:
    static void addCases();
    void verifyLoaded(Case kind);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previousFolder;
    int m_socket = -1;
};

void TestBadInput::addCases()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("readable");
    const auto row = [](const char *name, Case kind, bool readable) {
        QTest::newRow(name) << int(kind) << readable;
    };
    row("binary with NUL bytes", Case::NulBytes, true);
    row("invalid UTF-8 and stray Latin-1", Case::InvalidUtf8, true);
    row("UTF-16 with unpaired surrogates", Case::Utf16LoneSurrogates, true);
    row("UTF-16 with an odd last byte", Case::Utf16OddLastByte, true);
    row("UTF-32 with values past U+10FFFF or of surrogates, and a cut unit", Case::Utf32BadValues,
        true);
    row("100 MB in one line", Case::HugeLine, true);
    row("empty file", Case::Empty, true);
    row("comments only", Case::CommentsOnly, true);
    row("directory", Case::Directory, false);
    row("FIFO", Case::Fifo, false);
    row("socket", Case::Socket, false);
    row("/dev/zero", Case::DevZero, false);
    row("/dev/urandom", Case::DevUrandom, false);
    row("/dev/null", Case::DevNull, false);
    row("no read permission", Case::Unreadable, false);
    row("path through a file", Case::ThroughAFile, false);
    row("dangling symlink", Case::DanglingSymlink, false);
    row("symlink loop", Case::SymlinkLoop, false);
    row("gone before the read", Case::Vanishes, false);
}

void TestBadInput::init()
{
    // A load that blocks on a FIFO or reads a device without end would hang the test:
    // end it with a signal long before ctest's time-out instead.
    alarm(120);
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Open to "nobody", who must reach the unreadable file to be refused by its mode.
    QFile::setPermissions(m_folder->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther);
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    dataLines.reset();
}

void TestBadInput::cleanup()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    QDir::setCurrent(m_previousFolder);
    m_folder.reset();
    alarm(0);
}

void TestBadInput::verifyLoaded(Case kind)
{
    QVERIFY(dataLines);
    if (kind == Case::HugeLine) {
        const Content content = contentOf(kind);
        QCOMPARE(dataLines->size(), 1);
        QVERIFY(lineText(*dataLines, 0) == QLatin1String(content.bytes));
    } else {
        QCOMPARE(storeLines(*dataLines), contentOf(kind).lines);
    }
}

void TestBadInput::startUpLoad()
{
    QFETCH(int, kind);
    QFETCH(bool, readable);
    const Case input = Case(kind);

    m_socket = placeCase(input, m_folder->filePath(QStringLiteral("vozevoviz_1.txt")));
    std::unique_ptr<Form1> window;
    {
        const ReadAsNobody asNobody(input == Case::Unreadable);
        window = std::make_unique<Form1>();
    }
    if (!readable) {
        QCOMPARE(message(*window), QStringLiteral("Failed to load data file vozevoviz_1.txt"));
        QVERIFY(!dataLines);
        search(*window, QString());
        QCOMPARE(message(*window), QStringLiteral("No matches found"));
        return;
    }
    QCOMPARE(message(*window), QStringLiteral("Loaded vozevoviz_1.txt"));
    verifyLoaded(input);
    search(*window, QString());
    QCOMPARE(resultModel(*window)->rowCount(), dataLines->size());
}

void TestBadInput::fileOpen()
{
    QFETCH(int, kind);
    QFETCH(bool, readable);
    const Case input = Case(kind);

    writeFile(QStringLiteral("vozevoviz_1.txt"), previousIndex);
    Form1 window;
    window.show();
    const LineStorePtr before = dataLines;
    QVERIFY(before);

    // Devices are picked where they are; everything else as a .txt in the folder.
    QString chosen = devicePath(input);
    std::function<void()> swap = [] {};
    if (chosen.isEmpty()) {
        chosen = m_folder->filePath(input == Case::ThroughAFile ? QStringLiteral("sub/case.txt")
                                                                : QStringLiteral("case.txt"));
        if (appearsAfterTheDialog(input)) {
            // A plain file while the dialog looks at it; the case when the window reads it.
            writeFile(chosen, "soon.img:gone\n");
            swap = [&] {
                if (input == Case::ThroughAFile) {
                    removeEntry(m_folder->filePath(QStringLiteral("sub")));
                    writeFile(m_folder->filePath(QStringLiteral("sub")), "a file now\n");
                } else {
                    placeCase(input, chosen);
                }
            };
        } else {
            m_socket = placeCase(input, chosen);
        }
    }

    OnFileChosen hook(swap);
    answerNextFileDialog(chosen);
    {
        const ReadAsNobody asNobody(input == Case::Unreadable);
        action(window, "fileOpenAction")->trigger();
    }
    QVERIFY(hook.ran());

    if (readable) {
        QCOMPARE(message(window), QStringLiteral("Loaded ") + chosen);
        verifyLoaded(input);
        return;
    }
    QCOMPARE(message(window), QStringLiteral("Failed to load data file ") + chosen);
    // The index loaded before is still there, and still searchable.
    QCOMPARE(dataLines, before);
    search(window, QStringLiteral("alpha"));
    QCOMPARE(shownImageFiles(window), QStringList {"keep/one.img"});
    QCOMPARE(message(window), QStringLiteral("Found 1 results"));
}

void TestBadInput::hostileTerms_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("found");

    const QByteArray longLines = "long.img:" + QByteArray(10000, 'a')
        + "\nshort.img:" + QByteArray(9999, 'a') + "\nother.img:b\n";
    QTest::newRow("10,000 characters, found")
        << longLines << QString(10000, 'a') << QStringList {"long.img"};
    QTest::newRow("10,000 characters, last one differs")
        << longLines << QString(9999, 'a') + 'b' << QStringList {};
    QTest::newRow("10,000 characters, longer than any line")
        << QByteArray("x.img:y\n") << QString(10000, 'y') << QStringList {};

    const QByteArray badBytes = "caf\xE9.img:one\ncafe.img:two\nplain.img:\xEF\xBF\xBD\n";
    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("U+FFFD finds bad bytes and a real U+FFFD")
        << badBytes << replacement << QStringList {"caf" + replacement + ".img", "plain.img"};
    QTest::newRow("U+FFFD within a word")
        << badBytes << "caf" + replacement << QStringList {"caf" + replacement + ".img"};
    QTest::newRow("U+FFFD in a file without one")
        << QByteArray("cafe.img:two\n") << replacement << QStringList {};

    const QByteArray surrogates = "\xFF\xFE"
        + utf16le("lone.img:" + units({0xD800}) + "\npair.img:" + units({0xD83D, 0xDE00})
            + "\nplain.img:z\n");
    QTest::newRow("lone high surrogate, found as U+FFFD")
        << surrogates << replacement << QStringList {"lone.img"};
    QTest::newRow("lone high surrogate, nowhere")
        << surrogates << units({0xD800}) << QStringList {};
    // Terms match code units, so half of a pair finds the line that holds the pair.
    QTest::newRow("high half of a pair")
        << surrogates << units({0xD83D}) << QStringList {"pair.img"};
    QTest::newRow("low half of a pair")
        << surrogates << units({0xDE00}) << QStringList {"pair.img"};
    QTest::newRow("lone low surrogate, nowhere") << surrogates << units({0xDC00}) << QStringList {};
    // UTF-8 text is kept as UTF-8, yet a term still matches the UTF-16 units of a line.
    const QByteArray utf8Pair = "pair.img:\xF0\x9F\x98\x80\nplain.img:z\n";
    QTest::newRow("high half of a pair in UTF-8 text")
        << utf8Pair << units({0xD83D}) << QStringList {"pair.img"};
    QTest::newRow("low half and more in UTF-8 text") << utf8Pair << units({0xDE00}) + "\n"
                                                     << QStringList {};
    QTest::newRow("a lone half between letters, nowhere")
        << utf8Pair << "a" + units({0xD83D}) + "b" << QStringList {};
}

void TestBadInput::hostileTerms()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, term);
    QFETCH(QStringList, found);

    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    Form1 window;
    QVERIFY(dataLines);
    search(window, term);
    QCOMPARE(window.lineEdit1->text(), term);
    QCOMPARE(shownImageFiles(window), found);
    QCOMPARE(message(window),
        found.isEmpty() ? QStringLiteral("No matches found")
                        : QStringLiteral("Found %1 results").arg(found.size()));
    // The rows are exactly the lines that hold the term.
    qsizetype holding = 0;
    for (qsizetype i = 0; i < dataLines->size(); ++i)
        holding += lineText(*dataLines, i).contains(term) ? 1 : 0;
    QCOMPARE(resultModel(window)->rowCount(), holding);
}

// Lowers the address-space limit to a little above what the process has mapped.
void leaveLittleMemory()
{
    rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    qint64 mapped = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            mapped = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    limit.rlim_cur = rlim_t(mapped + (256 << 20));
    setrlimit(RLIMIT_AS, &limit);
}

// Runs in a child process under an address-space limit a little above what it has mapped,
// so that `index` (written by the parent) cannot fit. "window": the window opens a small
// index, then File > Open of `index` must fail and keep it. "loader": a load told it may
// take all it likes must still fail cleanly when an allocation is refused. Prints what it
// saw; a crash shows as the exit status.
int memoryChild(const QString &mode, const QString &index)
{
    int argc = 1;
    char name[] = "tst_badinput";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    writeFile(QStringLiteral("vozevoviz_1.txt"), previousIndex);
    auto window = std::make_unique<Form1>();
    const Collation collation(QLocale::c());
    WorkerPool pool(4);
    leaveLittleMemory();
    if (mode == QLatin1String("window")) {
        answerNextFileDialog(index);
        window->fileOpen();
        std::printf("%s\n", qPrintable(statusMessage(*window)));
        searchFor(*window, QStringLiteral("alpha"));
        std::printf("%s\n", qPrintable(statusMessage(*window)));
    } else {
        IndexReadOptions options;
        options.memoryLimit = std::numeric_limits<qint64>::max();
        const IndexLoadResult result = loadIndexFile(index, collation, pool, options);
        std::printf("%s\n", result.error == IndexReadError::TooLarge ? "too large" : "loaded");
    }
    std::fflush(stdout);
    return 0;
}

void TestBadInput::memoryRunsOut_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<QStringList>("output");
    // Far more than the limit leaves: 400 MB in lines a few bytes long.
    const QByteArray shortLine = "a:b\n";
    const qint64 large = 400 << 20;
    QTest::newRow("the window refuses what cannot fit and keeps its index")
        << "window" << shortLine << large
        << QStringList {"Failed to load data file %1", "Found 1 results"};
    // A file the limit holds, whose bytes that do not decode triple in the store.
    QTest::newRow("the window refuses a file whose decoded text cannot fit")
        << "window" << QByteArray(QByteArray(99, '\xFF') + '\n') << qint64(120 << 20)
        << QStringList {"Failed to load data file %1", "Found 1 results"};
    QTest::newRow("an allocation that fails ends the load, not the program")
        << "loader" << shortLine << large << QStringList {"too large"};
}

void TestBadInput::memoryRunsOut()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps terabytes of shadow memory: no address-space limit fits it");
#endif
    QFETCH(QString, mode);
    QFETCH(QByteArray, line);
    QFETCH(qint64, fileBytes);
    QFETCH(QStringList, output);
    const QString index = m_folder->filePath(QStringLiteral("large.txt"));
    {
        QFile file(index);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = line.repeated((1 << 20) / line.size());
        for (qint64 written = 0; written < fileBytes; written += block.size())
            file.write(block);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), mode, index});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QStringList expected;
    for (const QString &line : output)
        expected += line.contains(QLatin1String("%1")) ? line.arg(index) : line;
    QCOMPARE(
        QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u'\n'), expected);
}

// Runs in a child process: the window opens the index in `folder`, one line far longer
// than the memory left could hold twice, then launches and copies that row. Prints the
// message after each, then what the clipboard holds; an abort shows as the exit status.
int hugeRowChild(const QString &folder)
{
    int argc = 1;
    char name[] = "tst_badinput";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDir::setCurrent(folder);
    Form1 window;
    searchFor(window, QString());
    window.listView1->setCurrentIndex(resultModel(window)->index(0, 0));
    window.lineEdit2->setText(QCoreApplication::applicationFilePath());
    QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
    leaveLittleMemory();

    button(window, "pushButton1")->click();
    std::printf("%s\n", qPrintable(statusMessage(window).section(u'\n', 0, 0)));
    window.findChild<QAction *>(QStringLiteral("copyImageFileAction"))->trigger();
    std::printf("%s\n", qPrintable(statusMessage(window)));
    std::printf("%s\n", qPrintable(QGuiApplication::clipboard()->text()));
    std::fflush(stdout);
    return 0;
}

void TestBadInput::aHugeRowNeitherAbortsNorIsLost_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::newRow("longer than the clipboard takes") << 300;
    QTest::newRow("shorter, but more than memory holds") << 200;
}

// A row whose image file is hundreds of megabytes is refused by the launch and by the copy,
// each with a message, and the clipboard keeps what it held.
void TestBadInput::aHugeRowNeitherAbortsNorIsLost()
{
    QFETCH(int, megabytes);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps terabytes of shadow memory: no address-space limit fits it");
#endif
    {
        QFile file(m_folder->filePath(QStringLiteral("vozevoviz_1.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'h');
        for (int written = 0; written < megabytes; ++written)
            file.write(block);
        file.write(":texture\n");
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--huge-row-child"), m_folder->path()});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList expected {QStringLiteral("Failed to start SparkIV."),
        QStringLiteral("Not copied: the text is too long for the clipboard"),
        QStringLiteral("copied before")};
    QCOMPARE(
        QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u'\n'), expected);
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--memory-child") == 0)
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && qstrcmp(argv[1], "--huge-row-child") == 0)
        return hugeRowChild(QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestBadInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_badinput.moc"
