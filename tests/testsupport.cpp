// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Answers a modal file dialog from timers, since the call that opens it does not return until it
// closes. answerNextFileDialog clears a shared record and queues answerWhenOpen, which waits for
// the dialog, fills the record and closes the dialog. The lastFileDialog functions read that
// record, which stays empty until a dialog is found.
struct LastDialog
{
    QString objectName;
    QString title;
    QStringList nameFilters;
    QString directory;
    QString selectedFilter;
};

LastDialog &lastDialog()
{
    static LastDialog dialog;
    return dialog;
}

void answerWhenOpen(const QString &path, int attemptsLeft)
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
        // 500 retries 10 ms apart give about five seconds.
        if (attemptsLeft > 0)
            QTimer::singleShot(
                10, [path, attemptsLeft] { answerWhenOpen(path, attemptsLeft - 1); });
        return;
    }
    // Recorded before the answer, so typing the path cannot change these values.
    lastDialog() = {dialog->objectName(), dialog->windowTitle(), dialog->nameFilters(),
        dialog->directory().absolutePath(), dialog->selectedNameFilter()};
    // An empty path that is not null is still typed.
    if (path.isNull()) {
        dialog->reject();
        return;
    }
    // Only typing the name makes Qt's own dialog return it; selectFile() alone does not.
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!nameEdit) {
        dialog->reject();
        return;
    }
    nameEdit->setText(path);
    QTest::keyClick(nameEdit, Qt::Key_Return);
    // A name the dialog refuses leaves it open: do not hang the test on it.
    if (dialog->isVisible())
        dialog->reject();
}

} // namespace

void answerNextFileDialog(const QString &path)
{
    lastDialog() = {};
    // Runs only once events are processed, which leaves the caller time to open the dialog.
    QTimer::singleShot(0, [path] { answerWhenOpen(path, 500); });
}

QString lastFileDialogObjectName()
{
    return lastDialog().objectName;
}

QString lastFileDialogTitle()
{
    return lastDialog().title;
}

QStringList lastFileDialogNameFilters()
{
    return lastDialog().nameFilters;
}

QString lastFileDialogDirectory()
{
    return lastDialog().directory;
}

QString lastFileDialogSelectedFilter()
{
    return lastDialog().selectedFilter;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // qFatal ends the process, so no test goes on without its file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}
