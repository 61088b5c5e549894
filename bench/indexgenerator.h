// SPDX-License-Identifier: MIT
#ifndef INDEXGENERATOR_H
#define INDEXGENERATOR_H

#include <QString>
#include <QtGlobal>

// Writes a synthetic index of `lineCount` lines to `path`. Shape "paths" is shaped like real
// indexes (shared starts, images in runs of textures, other capitals, copies, comments,
// empty lines); "words" is lines of ten distinct words, cheap to order, for comparison with
// earlier figures. The same seed writes the same file.
void generateIndex(const QString &path, qint64 lineCount, quint32 seed, const QString &shape);

#endif // INDEXGENERATOR_H
