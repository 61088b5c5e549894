// SPDX-License-Identifier: MIT
#include "filedialog.h"

#include <QDir>
#include <QFileDialog>

QString chooseExistingFile(QWidget *parent, const QString &caption, const QStringList &nameFilters,
    const QString &selectedFilter)
{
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
