// SPDX-License-Identifier: MIT
#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Answers the next modal file dialog that opens: types `path` into its file name field
// and accepts, or rejects the dialog when `path` is null. Call it right before the
// action that opens the dialog; if none opens within a few seconds, nothing happens.
void answerNextFileDialog(const QString &path);
// The object name and window title of the last dialog answered.
QString lastFileDialogObjectName();
QString lastFileDialogTitle();
QStringList lastFileDialogNameFilters();
QString lastFileDialogDirectory();
QString lastFileDialogSelectedFilter();

// Writes bytes to a file, creating folders as needed. Returns the file's path.
QString writeFile(const QString &path, const QByteArray &bytes);

#endif // TESTSUPPORT_H
