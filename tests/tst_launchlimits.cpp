// SPDX-License-Identifier: MIT
// How much a start of the viewer may carry: the launch builder's limits, at each limit and
// one over, and the platform's limits against the system's own, through real starts of a
// stand-in program that records its arguments.
#include "launchplan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <memory>

Q_DECLARE_METATYPE(ArgumentPassing)
Q_DECLARE_METATYPE(StartLimits)

namespace {

QString longText(qsizetype bytes)
{
    return QString(bytes, QLatin1Char('L'));
}

// A text of `bytes` bytes of UTF-8 with two-byte characters, the last one ASCII if odd.
QString twoByteText(qsizetype bytes)
{
    return QString(bytes / 2, QChar(0xE9)) + QString(bytes % 2, QLatin1Char('a'));
}

// Lowers the stack limit, and with it what exec may carry, while it lives.
class StackLimit
{
public:
    explicit StackLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_STACK, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_STACK, &lowered) == 0;
    }
    ~StackLimit() { setrlimit(RLIMIT_STACK, &m_saved); }
    StackLimit(const StackLimit &) = delete;
    StackLimit &operator=(const StackLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_saved {};
    bool m_set = false;
};

} // namespace

class TestLaunchLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void planKeepsToWhatAStartCarries_data();
    void planKeepsToWhatAStartCarries();
    void planReadsNoTextTooLongForAnyStart_data();
    void planReadsNoTextTooLongForAnyStart();
    void platformLimitsAreTheSystemsOwn_data();
    void platformLimitsAreTheSystemsOwn();

private:
    // What the stand-in recorded: NUL-separated fields, its arguments among them.
    QList<QByteArray> recordedArguments() const;

    QTemporaryDir m_folder;
    const QString m_standIn = QStringLiteral(OXBROOK_STANDIN_PATH);
    QString m_record;
};

void TestLaunchLimits::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

QList<QByteArray> TestLaunchLimits::recordedArguments() const
{
    QFile file(m_record);
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\0') : QList<QByteArray>();
}

void TestLaunchLimits::planKeepsToWhatAStartCarries_data()
{
    QTest::addColumn<ArgumentPassing>("passing");
    QTest::addColumn<StartLimits>("limits");
    QTest::addColumn<QString>("imageFile");
    QTest::addColumn<bool>("canStart");

    // The program is "/opt/viewer": 12 bytes with its NUL, quoted on a command line 13
    // characters, then a blank, the text and the NUL.
    StartLimits oneArgument;
    oneArgument.argumentBytes = 131072;
    oneArgument.totalBytes = 2 << 20;
    oneArgument.environmentBytes = 5000;
    oneArgument.commandLineCharacters = 32767;
    StartLimits together = oneArgument;
    together.argumentBytes = 1 << 20;
    together.totalBytes = 200000;
    const qsizetype pointer = sizeof(char *);
    // File name, argv[0] with its pointer, the text's NUL and pointer, the environment.
    const qsizetype room = together.totalBytes - 12 - (12 + pointer) - (1 + pointer) - 5000;

    const auto separate = ArgumentPassing::Separate;
    const auto tail = ArgumentPassing::CommandLine;
    QTest::newRow("one argument at its limit")
        << separate << oneArgument << longText(131071) << true;
    QTest::newRow("one argument one byte over")
        << separate << oneArgument << longText(131072) << false;
    QTest::newRow("two-byte characters at the limit")
        << separate << oneArgument << twoByteText(131071) << true;
    QTest::newRow("two-byte characters one byte over")
        << separate << oneArgument << twoByteText(131072) << false;
    QTest::newRow("four-byte characters one byte over")
        << separate << oneArgument << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(32768)
        << false;
    QTest::newRow("everything together at its limit")
        << separate << together << longText(room) << true;
    QTest::newRow("everything together one byte over")
        << separate << together << longText(room + 1) << false;
    QTest::newRow("command line at its limit") << tail << oneArgument << longText(32752) << true;
    QTest::newRow("command line one character over")
        << tail << oneArgument << longText(32753) << false;
    // Counted in UTF-16 units, as Windows counts.
    QTest::newRow("command line of two-byte characters at its limit")
        << tail << oneArgument << QString(32752, QChar(0xE9)) << true;
}

void TestLaunchLimits::planKeepsToWhatAStartCarries()
{
    QFETCH(ArgumentPassing, passing);
    QFETCH(StartLimits, limits);
    QFETCH(QString, imageFile);
    QFETCH(bool, canStart);

    const QString location = QStringLiteral("/opt/viewer");
    const LaunchPlan plan = makeLaunchPlan(location, imageFile, passing, limits);
    QCOMPARE(plan.canStart(), canStart);
    QVERIFY(plan.makesProcess());
    QCOMPARE(plan.workingDirectory, QDir::toNativeSeparators(QStringLiteral("/opt")));
    if (canStart && passing == ArgumentPassing::Separate)
        QCOMPARE(plan.arguments, QStringList {imageFile});
    if (canStart && passing == ArgumentPassing::CommandLine)
        QVERIFY(plan.commandLine.endsWith(u' ' + imageFile));
    if (!canStart) {
        QVERIFY(plan.arguments.isEmpty());
        QVERIFY(plan.commandLine.isEmpty());
    }
}

void TestLaunchLimits::planReadsNoTextTooLongForAnyStart_data()
{
    QTest::addColumn<ArgumentPassing>("passing");
    QTest::addColumn<QString>("location");
    QTest::addColumn<qsizetype>("units");
    QTest::addColumn<bool>("read");

    const QString location = QStringLiteral("/opt/viewer");
    const auto separate = ArgumentPassing::Separate;
    const auto tail = ArgumentPassing::CommandLine;
    // Each UTF-8 byte is at least a byte of the argument...
    QTest::newRow("separate, could fit") << separate << location << qsizetype(131071) << true;
    QTest::newRow("separate, cannot") << separate << location << qsizetype(131072) << false;
    QTest::newRow("separate, gigabytes") << separate << location << (qsizetype(2) << 30) << false;
    // ...and each three at least a character of the command line.
    QTest::newRow("command line, could fit")
        << tail << location << qsizetype(3 * 32767 - 1) << true;
    QTest::newRow("command line, cannot") << tail << location << qsizetype(3 * 32767) << false;
    QTest::newRow("no location, gigabytes")
        << separate << QString() << (qsizetype(2) << 30) << false;
}

void TestLaunchLimits::planReadsNoTextTooLongForAnyStart()
{
    QFETCH(ArgumentPassing, passing);
    QFETCH(QString, location);
    QFETCH(qsizetype, units);
    QFETCH(bool, read);

    StartLimits limits;
    limits.argumentBytes = 131072;
    limits.totalBytes = 2 << 20;
    limits.commandLineCharacters = 32767;
    bool wasRead = false;
    const LaunchPlan plan = makeLaunchPlan(
        location, units,
        [&] {
            wasRead = true;
            return QStringLiteral("short.img");
        },
        passing, limits);
    QCOMPARE(wasRead, read);
    QCOMPARE(plan.canStart(), read);
    QCOMPARE(plan.makesProcess(), !location.isEmpty());
    if (plan.makesProcess())
        QCOMPARE(plan.workingDirectory, QDir::toNativeSeparators(QStringLiteral("/opt")));
}

// The limits the builder keeps to are exactly the system's: the longest text it lets
// through starts for real, and one byte more fails in the system too.
void TestLaunchLimits::platformLimitsAreTheSystemsOwn_data()
{
    QTest::addColumn<bool>("lowStack");
    QTest::newRow("one argument") << false;
    // A quarter of 256 KiB is below 128 KiB, so exec allows the floor of 128 KiB for all.
    QTest::newRow("everything together") << true;
}

void TestLaunchLimits::platformLimitsAreTheSystemsOwn()
{
    QFETCH(bool, lowStack);
    m_record = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".rec");
    qputenv("OXBROOK_STANDIN_RECORD", QFile::encodeName(m_record));
    std::unique_ptr<StackLimit> stack;
    if (lowStack) {
        stack = std::make_unique<StackLimit>(256 << 10);
        QVERIFY(stack->isSet());
    }
    const StartLimits limits = platformStartLimits();
    const qsizetype programBytes = m_standIn.toUtf8().size() + 1;
    const qsizetype pointer = sizeof(char *);
    const qsizetype together = limits.totalBytes - programBytes - (programBytes + pointer)
        - (1 + pointer) - limits.environmentBytes;
    const qsizetype longest = std::min(limits.argumentBytes - 1, together);
    QCOMPARE(longest < limits.argumentBytes - 1, lowStack);

    const LaunchPlan fits = makeLaunchPlan(m_standIn, longText(longest));
    QVERIFY(fits.canStart());
    QVERIFY(QProcess::startDetached(fits.program, fits.arguments, fits.workingDirectory));
    QTRY_VERIFY(recordedArguments().contains(longText(longest).toUtf8()));

    const QString over = longText(longest + 1);
    QVERIFY(!makeLaunchPlan(m_standIn, over).canStart());
    QVERIFY(!QProcess::startDetached(m_standIn, {over}, fits.workingDirectory));
}

QTEST_GUILESS_MAIN(TestLaunchLimits)
#include "tst_launchlimits.moc"
