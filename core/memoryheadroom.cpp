// SPDX-License-Identifier: MIT
#include "memoryheadroom.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Past any memory a machine has: what cgroup v1 shows for "no limit" lies above it.
constexpr qint64 NoLimitAbove = qint64(1) << 62;

qint64 leastKnown(qint64 a, qint64 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

class Tree
{
public:
    explicit Tree(const QString &root)
        : m_root(root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root)
    { }

    QString path(const QByteArray &absolute) const { return m_root + QFile::decodeName(absolute); }

    // The whole of a small file; /proc files tell no size, so it is read to its end.
    std::optional<QByteArray> read(const QByteArray &absolute) const
    {
        QFile file(path(absolute));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

private:
    QString m_root;
};

// A "Key:   123 kB" figure of /proc/meminfo, in bytes; -1 if it is not there.
qint64 meminfoBytes(const Tree &tree, QByteArrayView key)
{
    for (const QByteArray &line : tree.read("/proc/meminfo").value_or(QByteArray()).split('\n')) {
        if (line.startsWith(key)) {
            bool ok = false;
            const qint64 kilobytes
                = line.mid(key.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok && kilobytes >= 0 ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

// Mountinfo writes a blank, tab, newline or backslash in a path as \ and three octal digits.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2)
            && isOctal(i + 3)) {
            out += char(
                (field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

struct GroupMount
{
    bool unified; // cgroup v2, else a v1 hierarchy with the memory controller
    QByteArray root; // the group the mount shows at its mount point
    QByteArray mountPoint;
};

std::vector<GroupMount> memoryMounts(const Tree &tree)
{
    std::vector<GroupMount> mounts;
    const QByteArray mountinfo = tree.read("/proc/self/mountinfo").value_or(QByteArray());
    for (const QByteArray &line : mountinfo.split('\n')) {
        // id, parent, device, root, mount point, options, optional fields..., "-", type,
        // source, super options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 6 || dash + 3 >= fields.size())
            continue;
        const QByteArray &type = fields[dash + 1];
        const bool unified = type == "cgroup2";
        if (!unified && !(type == "cgroup" && fields[dash + 3].split(',').contains("memory")))
            continue;
        mounts.push_back({unified, unescaped(fields[3]), unescaped(fields[4])});
    }
    return mounts;
}

struct OwnGroups
{
    std::optional<QByteArray> unified; // "0::/path"
    std::optional<QByteArray> memory; // "N:...,memory,...:/path"
};

OwnGroups ownGroups(const Tree &tree)
{
    OwnGroups groups;
    for (const QByteArray &line :
        tree.read("/proc/self/cgroup").value_or(QByteArray()).split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray path = line.mid(second + 1);
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        if (line.left(first) == "0" && controllers.isEmpty())
            groups.unified = path;
        else if (controllers.split(',').contains("memory"))
            groups.memory = path;
    }
    return groups;
}

// The group's folder below the mount point, as the kernel shows it: the part of the
// process's group past the group mounted there. None if the group lies outside the mount.
std::optional<QByteArray> pathInMount(const QByteArray &group, const QByteArray &mountRoot)
{
    // A group above the root of the process's cgroup namespace shows as "/../..": it
    // has no folder in a mount made inside the namespace.
    if (!group.startsWith('/') || group.contains("/../") || group.endsWith("/.."))
        return std::nullopt;
    if (mountRoot == "/")
        return group;
    if (group == mountRoot)
        return QByteArray("/");
    if (group.startsWith(mountRoot + '/'))
        return group.mid(mountRoot.size());
    return std::nullopt;
}

// One number of a control group file; none for "max", a missing file or no number.
std::optional<qint64> groupValue(const Tree &tree, const QByteArray &folder, const char *name)
{
    const std::optional<QByteArray> text = tree.read(folder + '/' + name);
    bool ok = false;
    const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

// The limit less the usage; -1 when there is no limit. Without a usage to be read, the
// limit itself is the most that may be left.
qint64 groupHeadroom(const Tree &tree, const QByteArray &folder, const char *limitName,
    const char *usageName, qint64 physical)
{
    const std::optional<qint64> limit = groupValue(tree, folder, limitName);
    if (!limit || *limit >= NoLimitAbove || (physical > 0 && *limit >= physical))
        return -1;
    return std::max<qint64>(0, *limit - groupValue(tree, folder, usageName).value_or(0));
}

qint64 levelHeadroom(const Tree &tree, const QByteArray &folder, bool unified, qint64 physical)
{
    if (unified)
        return groupHeadroom(tree, folder, "memory.max", "memory.current", physical);
    return leastKnown(
        groupHeadroom(tree, folder, "memory.limit_in_bytes", "memory.usage_in_bytes", physical),
        groupHeadroom(
            tree, folder, "memory.memsw.limit_in_bytes", "memory.memsw.usage_in_bytes", physical));
}

// Every group from the process's own up to the one at the mount point limits it.
qint64 mountHeadroom(const Tree &tree, const GroupMount &mount, QByteArray path, qint64 physical)
{
    const QByteArray top
        = mount.mountPoint.endsWith('/') ? mount.mountPoint.chopped(1) : mount.mountPoint;
    qint64 headroom = -1;
    for (;;) {
        while (path.endsWith('/'))
            path.chop(1);
        headroom = leastKnown(headroom, levelHeadroom(tree, top + path, mount.unified, physical));
        if (path.isEmpty())
            return headroom;
        path.truncate(path.lastIndexOf('/'));
    }
}

} // namespace

qint64 memoryHeadroomUnder(const QString &root)
{
    const Tree tree(root);
    const qint64 physical = meminfoBytes(tree, "MemTotal:");
    qint64 headroom = meminfoBytes(tree, "MemAvailable:");
    const OwnGroups groups = ownGroups(tree);
    for (const GroupMount &mount : memoryMounts(tree)) {
        const std::optional<QByteArray> &group = mount.unified ? groups.unified : groups.memory;
        const std::optional<QByteArray> path
            = group ? pathInMount(*group, mount.root) : std::nullopt;
        if (path)
            headroom = leastKnown(headroom, mountHeadroom(tree, mount, *path, physical));
    }
    return headroom;
}
