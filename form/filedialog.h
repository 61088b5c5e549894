#ifndef FILEDIALOG_H
#define FILEDIALOG_H

#include <QString>
#include <QStringList>

class QWidget;

// A modal open-file dialog named "open file dialog", starting in /home where it exists.
// Returns the chosen path, or a null string when the user cancels.
QString chooseExistingFile(QWidget *parent, const QString &caption, const QStringList &nameFilters);

#endif // FILEDIALOG_H
