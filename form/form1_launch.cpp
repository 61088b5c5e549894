// SPDX-License-Identifier: MIT
// Choosing SparkIV and launching it on the current row.
#include "form1.h"

#include "filedialog.h"
#include "launchplan.h"
#include "resultmodel.h"

#include "resultview.h"

#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>

namespace {

QString failedToStart()
{
    return QStringLiteral(
        "Failed to start SparkIV.\nCheck the location of the program is correct.");
}

const QString ExecutableFilter = QStringLiteral("Executable (*.exe)");
const QString AllFilesFilter = QStringLiteral("All files (*)");

QStringList programNameFilters()
{
    QStringList filters {ExecutableFilter};
#ifndef Q_OS_WIN
    // Programs here carry no ".exe", so that filter alone could never pick one.
    filters << AllFilesFilter;
#endif
    return filters;
}

// What the dialog shows first: programs of this system.
QString firstProgramFilter()
{
#ifdef Q_OS_WIN
    return ExecutableFilter;
#else
    return AllFilesFilter;
#endif
}

} // namespace

void Form1::pushButton2_clicked()
{
    const QString chosen = chooseExistingFile(
        this, QStringLiteral("Choose SparkIV"), programNameFilters(), firstProgramFilter());
    if (!chosen.isNull())
        lineEdit2->setText(chosen);
}

void Form1::pushButton1_clicked()
{
    const QModelIndex current = listView1->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // A text too long for any start is refused before it is converted.
    const LaunchPlan plan = makeLaunchPlan(lineEdit2->text(), m_resultModel->textUnits(row, 0),
        [this, row] { return m_resultModel->text(row, 0); });
    if (!plan.makesProcess()) {
        statusBar()->showMessage(failedToStart());
        return;
    }
    // Owned by the window and never deleted here: it goes when the window goes.
    auto *process = new QProcess(this);
    process->setWorkingDirectory(plan.workingDirectory);
    process->setProgram(plan.program);
    process->setArguments(plan.arguments);
#ifdef Q_OS_WIN
    // Qt would build its own command line from the program and the arguments.
    process->setCreateProcessArgumentsModifier(
        [commandLine = plan.commandLine](QProcess::CreateProcessArguments *arguments) mutable {
            arguments->arguments = reinterpret_cast<wchar_t *>(commandLine.data());
        });
#endif
    // Detached, because a QProcess ends the child it started when it is destroyed, and
    // the viewer has to stay open after this window closes.
    qint64 pid = 0;
    if (!plan.canStart() || !process->startDetached(&pid))
        statusBar()->showMessage(failedToStart());
}
