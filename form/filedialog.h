// SPDX-License-Identifier: MIT
#ifndef FILEDIALOG_H
#define FILEDIALOG_H

#include <QString>
#include <QStringList>

class QWidget;

// A modal open-file dialog named "open file dialog", starting in /home where it exists,
// with `selectedFilter` (one of `nameFilters`) chosen at first, or the first filter.
// Returns the chosen path, or a null string when the user cancels.
QString chooseExistingFile(QWidget *parent, const QString &caption, const QStringList &nameFilters,
    const QString &selectedFilter = QString());

#endif // FILEDIALOG_H
