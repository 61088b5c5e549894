// SPDX-License-Identifier: MIT
// What the memory limits leave the process, read from a folder laid out as the system's
// /proc and /sys would be: cgroup v1, v2 and both at once, nested and namespaced groups.
#include "memoryheadroom.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport.h"

namespace {

using Files = QMap<QString, QByteArray>;

// Widened before the shift, so products such as 16384 * MiB, which is 2^34, are worked out in 64
// bits and do not overflow an int.
constexpr qint64 MiB = qint64(1) << 20;
// MemFree is far smaller than MemAvailable, so a reader that took the wrong line would give 1 MiB
// and fail the rows that expect Available.
const QByteArray Meminfo = "MemTotal:       16777216 kB\nMemFree:  1024 kB\n"
                           "MemAvailable:    8388608 kB\n";
// Has to agree with MemAvailable in Meminfo: 8388608 kB / 1024 = 8192 MiB. Change the two
// together.
constexpr qint64 Available = 8192 * MiB;
// This is 2^63 - 4096, which still fits a qint64, so it reads as an ordinary positive number and
// not as a parse failure.
const QByteArray V1Unlimited = "9223372036854771712\n";

QByteArray number(qint64 value)
{
    return QByteArray::number(value) + '\n';
}

// Builds one line of mountinfo: mountLine("36", "/", "/m", "cgroup", "rw,memory") gives "36 25
// 0:36 / /m rw,nosuid - cgroup cgroup rw,memory". The type also stands in as the mount's source,
// and the controllers of a v1 mount appear only in the last field.
QByteArray mountLine(
    const char *id, const char *root, const char *at, const char *type, const char *superOptions)
{
    return QByteArray(id) + " 25 0:" + id + ' ' + root + ' ' + at + " rw,nosuid - " + type + ' '
        + type + ' ' + superOptions + '\n';
}

const QByteArray V1Memory = mountLine("36", "/", "/sys/fs/cgroup/memory", "cgroup", "rw,memory");
const QByteArray V2 = mountLine("30", "/", "/sys/fs/cgroup", "cgroup2", "rw,nsdelegate");
// Mounts that must be passed over: one is no cgroup at all, the other is a v1 hierarchy without
// the memory controller.
const QByteArray Others = mountLine("22", "/", "/proc", "proc", "rw")
    + mountLine("33", "/", "/sys/fs/cgroup/cpu", "cgroup", "rw,cpu");

// A v1 memory group's limit and usage, and its memory-and-swap ones where given.
Files v1Group(
    const QString &folder, qint64 limit, qint64 usage, qint64 swapLimit = -1, qint64 swapUsage = -1)
{
    const QString at = QStringLiteral("/sys/fs/cgroup/memory") + folder + QLatin1Char('/');
    // A negative limit stands for none and is written as the huge number, not as a negative one.
    Files files {{at + "memory.limit_in_bytes", limit < 0 ? V1Unlimited : number(limit)},
        {at + "memory.usage_in_bytes", number(usage)}};
    // Without a swap limit the two files are left out altogether. A caller that gives the limit
    // has to give the usage too, or "-1" would be written for it.
    if (swapLimit >= 0) {
        files[at + "memory.memsw.limit_in_bytes"] = number(swapLimit);
        files[at + "memory.memsw.usage_in_bytes"] = number(swapUsage);
    }
    return files;
}

// Unlike v1Group, this takes the group's whole path, and max as raw text with its line end, so
// that a row can pass "max\n" as well as a number.
Files v2Group(const QString &at, const QByteArray &max, qint64 current)
{
    return {{at + "/memory.max", max}, {at + "/memory.current", number(current)}};
}

// Where two parts hold the same path, the later one wins.
Files merged(std::initializer_list<Files> parts)
{
    Files all;
    for (const Files &part : parts)
        all.insert(part);
    return all;
}

// Meminfo is always among these files, so a row built on them can expect Available at most.
Files system(const QByteArray &mountinfo, const QByteArray &groups)
{
    return {{"/proc/meminfo", Meminfo}, {"/proc/self/mountinfo", mountinfo},
        {"/proc/self/cgroup", groups}};
}

} // namespace

class TestMemoryHeadroom : public QObject
{
    Q_OBJECT

private slots:
    void leastOfEveryLimit_data();
    void leastOfEveryLimit();
};

void TestMemoryHeadroom::leastOfEveryLimit_data()
{
    // QFETCH finds a column by this name and type, so both must match there.
    QTest::addColumn<Files>("files");
    // Values streamed into a row must be exactly qint64, hence the casts on 0 and -1 below.
    QTest::addColumn<qint64>("headroom");

    const QByteArray v1Groups = "5:cpu:/\n4:memory:/batch/job\n0::/\n";
    QTest::newRow("v1: the own group's limit less its usage") << merged(
        {system(Others + V1Memory, v1Groups), v1Group("/batch/job", 1024 * MiB, 100 * MiB),
            v1Group("/batch", -1, 0), v1Group("", -1, 0)}) << 924 * MiB;
    // Memory alone leaves 1024 - 100 = 924 MiB, memory with swap 700 - 400 = 300, and the smaller
    // counts.
    QTest::newRow("v1: memory and swap together leave less") << merged({system(V1Memory, v1Groups),
        v1Group("/batch/job", 1024 * MiB, 100 * MiB, 700 * MiB, 400 * MiB)})
                                                             << 300 * MiB;
    QTest::newRow("v1: a group above leaves less than the own one") << merged(
        {system(V1Memory, v1Groups), v1Group("/batch/job", 1024 * MiB, 100 * MiB),
            v1Group("/batch", 512 * MiB, 500 * MiB)}) << 12 * MiB;
    QTest::newRow("v1: no limit shows as a huge number") << merged(
        {system(V1Memory, v1Groups), v1Group("/batch/job", -1, 100 * MiB), v1Group("", -1, 0)})
                                                         << Available;
    // The limit equals MemTotal; the 16284 MiB it leaves exceed the 8192 available.
    QTest::newRow("v1: a limit past the physical memory is none")
        << merged({system(V1Memory, v1Groups), v1Group("/batch/job", 16384 * MiB, 100 * MiB)})
        << Available;
    // The controller has to be found inside a comma list, both in the mount's options and in the
    // group's line.
    QTest::newRow("v1: the memory controller shares its hierarchy") << merged(
        {system(mountLine("36", "/", "/sys/fs/cgroup/cpu,memory", "cgroup", "rw,cpu,memory"),
             "4:cpu,memory:/job\n"),
            {{"/sys/fs/cgroup/cpu,memory/job/memory.limit_in_bytes", number(64 * MiB)},
                {"/sys/fs/cgroup/cpu,memory/job/memory.usage_in_bytes", number(0)}}})
                                                                    << 64 * MiB;
    // 100 - 120 is negative and is held at 0, since -1 means that nothing could be read.
    QTest::newRow("v1: usage past the limit leaves nothing")
        << merged({system(V1Memory, v1Groups), v1Group("/batch/job", 100 * MiB, 120 * MiB)})
        << qint64(0);

    const QByteArray v2Groups = "0::/user.slice/app.scope\n";
    QTest::newRow("v2: memory.max less memory.current") << merged({system(Others + V2, v2Groups),
        v2Group("/sys/fs/cgroup/user.slice/app.scope", "2147483648\n", 1024 * MiB),
        v2Group("/sys/fs/cgroup/user.slice", "max\n", 4096 * MiB)})
                                                        << 1024 * MiB;
    // The own group has no limit, so the one above decides: 1536 - 1280 = 256 MiB.
    QTest::newRow("v2: nested, the group above leaves less") << merged(
        {system(V2, v2Groups), v2Group("/sys/fs/cgroup/user.slice/app.scope", "max\n", 1024 * MiB),
            v2Group("/sys/fs/cgroup/user.slice", number(1536 * MiB), 1280 * MiB)})
                                                             << 256 * MiB;
    QTest::newRow("v2: max everywhere") << merged(
        {system(V2, v2Groups), v2Group("/sys/fs/cgroup/user.slice/app.scope", "max\n", 1024 * MiB),
            v2Group("/sys/fs/cgroup/user.slice", "max\n", 1280 * MiB)})
                                        << Available;

    const QByteArray hybrid
        = V1Memory + mountLine("41", "/", "/sys/fs/cgroup/unified", "cgroup2", "rw");
    QTest::newRow("hybrid: the v1 memory limit counts beside an empty v2 group") << merged(
        {system(hybrid, "4:memory:/job\n0::/job\n"), v1Group("/job", 768 * MiB, 256 * MiB),
            {{"/sys/fs/cgroup/unified/job/cgroup.procs", "1\n"}}}) << 512 * MiB;
    // v1 leaves 768 - 256 = 512 MiB and v2 leaves 300 - 100 = 200.
    QTest::newRow("hybrid: the least of both") << merged(
        {system(hybrid, "4:memory:/job\n0::/job\n"), v1Group("/job", 768 * MiB, 256 * MiB),
            v2Group("/sys/fs/cgroup/unified/job", number(300 * MiB), 100 * MiB)})
                                               << 200 * MiB;

    // A container sees its own group mounted at the mount point: its path there is the
    // group's path without the mount's root.
    QTest::newRow("namespaced: the mount's root is taken off the group's path") << merged(
        {system(mountLine("36", "/docker/c1", "/sys/fs/cgroup/memory", "cgroup", "rw,memory"),
             "4:memory:/docker/c1/worker\n"),
            v1Group("/worker", -1, 10 * MiB), v1Group("", 256 * MiB, 56 * MiB)}) << 200 * MiB;
    // The mount's own files would leave 200 MiB, but /other does not lie below /docker/c1, so they
    // must not be applied.
    QTest::newRow("namespaced: a group outside the mount tells nothing") << merged(
        {system(mountLine("36", "/docker/c1", "/sys/fs/cgroup/memory", "cgroup", "rw,memory"),
             "4:memory:/other\n"),
            v1Group("", 256 * MiB, 56 * MiB)}) << Available;
    // The 8 MiB limit is bait: joining "/../sibling" to the mount point would lead to it.
    QTest::newRow("namespaced: a group above the namespace's root tells nothing") << merged(
        {system(V2, "0::/../sibling\n"),
            {{"/sys/fs/cgroup/cgroup.procs", "1\n"},
                {"/sys/fs/sibling/memory.max", number(8 * MiB)}}}) << Available;
    // mountinfo writes a blank as \040, while the files lie in a folder with a real blank.
    QTest::newRow("a blank in the mount point") << merged(
        {system(mountLine("36", "/", "/sys/fs/cgroup/my\\040memory", "cgroup", "rw,memory"),
             "4:memory:/\n"),
            {{"/sys/fs/cgroup/my memory/memory.limit_in_bytes", number(32 * MiB)},
                {"/sys/fs/cgroup/my memory/memory.usage_in_bytes", number(0)}}})
                                                << 32 * MiB;

    QTest::newRow("missing: no group files, only MemAvailable")
        << system(V1Memory + V2, "4:memory:/job\n0::/job\n") << Available;
    // Missing usage counts as zero, so the whole 90 MiB remain.
    QTest::newRow("missing: a limit without its usage is the most left")
        << merged({system(V2, "0::/job\n"), {{"/sys/fs/cgroup/job/memory.max", number(90 * MiB)}}})
        << 90 * MiB;
    QTest::newRow("missing: no cgroup files at all")
        << Files {{"/proc/meminfo", Meminfo}} << Available;
    QTest::newRow("missing: nothing to be read") << Files {} << qint64(-1);
}

void TestMemoryHeadroom::leastOfEveryLimit()
{
    QFETCH(Files, files);
    QFETCH(qint64, headroom);
    // Made anew for each row, so no file of an earlier row can lower a later result.
    QTemporaryDir root;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = root.path() + file.key();
        // Also succeeds when the folder exists already, as it does for the second file of a group.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, file.value());
    }
    QCOMPARE(memoryHeadroomUnder(root.path()), headroom);
    // A slash at the end of the root must not change the result.
    QCOMPARE(memoryHeadroomUnder(root.path() + QLatin1Char('/')), headroom);
}

QTEST_GUILESS_MAIN(TestMemoryHeadroom)
#include "tst_memoryheadroom.moc"
