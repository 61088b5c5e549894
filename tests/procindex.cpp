// SPDX-License-Identifier: MIT
#include "procindex.h"

ProcIndex::ProcIndex(const QList<QByteArray> &pieces)
    : m_pieces(pieces)
{
    // The shell's own arguments end in "//", so the first line is a comment as well.
    QStringList arguments {
        QStringLiteral("-c"), QStringLiteral("echo started; read line"), QStringLiteral("//")};
    for (const QByteArray &piece : pieces)
        arguments.append(QString::fromLatin1("\n" + piece + "\n//"));
    m_child.start(QStringLiteral("/bin/sh"), arguments);
    // Qt may see the child start before its command line is in place: its first output
    // shows that it is.
    if (m_child.waitForStarted())
        m_child.waitForReadyRead();
}

ProcIndex::~ProcIndex()
{
    m_child.kill();
    m_child.waitForFinished();
}

QString ProcIndex::path() const
{
    return QStringLiteral("/proc/%1/cmdline").arg(m_child.processId());
}

QStringList ProcIndex::lines() const
{
    QStringList lines;
    for (const QByteArray &piece : m_pieces) {
        for (const QByteArray &line : piece.split('\n'))
            lines.append(QString::fromLatin1(line));
    }
    return lines;
}
