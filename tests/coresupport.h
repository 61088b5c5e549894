// SPDX-License-Identifier: MIT
#ifndef CORESUPPORT_H
#define CORESUPPORT_H

#include "lineset.h"
#include "linestore.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QSysInfo>

// What the core tests share. The field split here is the tests' own, written apart from
// the program's on purpose: it is what the program is checked against.

// A line: its text up to the first CR or LF.
QString lineText(const LineStore &store, qsizetype line);
QStringList storeLines(const LineStore &store);

// Field 0 (image file) or 1 (texture name) of an index line.
QString referenceField(const QString &line, int column);

// Loads bytes as an index, ranked in `locale`, on `threads` threads, with lines split in
// pieces of `grain` units (0 for the reader's own choice). Null when the load fails.
LineStorePtr loadBytes(QByteArrayView bytes, const QLocale &locale = QLocale::c(), int threads = 1,
    qsizetype grain = 0);

QList<quint32> linesOf(const LineSet &set);
QList<quint32> orderOf(const LineStore &store, int column);

QByteArray utf16(const QString &text, QSysInfo::Endian endian);
// UTF-8 with its byte-order mark, read as UTF-8 whatever the system's encoding.
QByteArray markedUtf8(const QString &text);

#endif // CORESUPPORT_H
