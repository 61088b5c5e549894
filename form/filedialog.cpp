// SPDX-License-Identifier: MIT
#include "filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

namespace {

// Qt's dialog reads and writes its folder, history and view as settings of its own, in
// QtProject.conf of the user's configuration folder, whenever one is made and destroyed.
// This program writes no file: those settings are sent to a folder that cannot exist, so
// they are neither read nor written.
void keepDialogStateUnsaved()
{
#ifndef Q_OS_WIN
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

} // namespace

QString chooseExistingFile(QWidget *parent, const QString &caption, const QStringList &nameFilters,
    const QString &selectedFilter)
{
    keepDialogStateUnsaved();
    // Built by hand: the static QFileDialog call cannot name its dialog.
    QFileDialog dialog(parent, caption);
    dialog.setObjectName(QStringLiteral("open file dialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    const QString startFolder = QStringLiteral("/home");
    if (QDir(startFolder).exists())
        dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
