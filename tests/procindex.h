// SPDX-License-Identifier: MIT
#ifndef PROCINDEX_H
#define PROCINDEX_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A file of Linux's /proc whose text the test chooses: the command line of a child that
// waits on its input. Such a file says its size is 0 and yet holds the whole text. Each
// piece of index text is one argument, wrapped in line ends and a "//" so that the NULs
// between the arguments fall in comment lines: the file reads as an index of exactly the
// pieces' lines.
class ProcIndex
{
public:
    explicit ProcIndex(const QList<QByteArray> &pieces);
    ~ProcIndex();
    ProcIndex(const ProcIndex &) = delete;
    ProcIndex &operator=(const ProcIndex &) = delete;

    bool started() const { return m_child.state() == QProcess::Running; }
    QString path() const;
    // The index lines the file holds, in file order.
    QStringList lines() const;

private:
    QList<QByteArray> m_pieces;
    QProcess m_child;
};

#endif // PROCINDEX_H
