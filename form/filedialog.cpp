// SPDX-License-Identifier: MIT
#include "filedialog.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSettings>
#endif

namespace {

// Qt's dialog reads its folder, history and view from settings of its own when it is made
// and writes them back when it is destroyed: QtProject.conf in the user's configuration
// folder, or the registry key Software\QtProject on Windows. This program writes nothing,
// so while it lives, one of these keeps those settings out of reach.
class DialogStateOutOfReach
{
public:
#ifdef Q_OS_WIN
    // The current user's registry is seen through a handle that may only read, and only
    // below Software, where no QtProject key stands: nothing is read, and nothing can be
    // created or written.
    DialogStateOutOfReach()
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &m_readOnly)
            != ERROR_SUCCESS)
            m_readOnly = nullptr;
        else if (RegOverridePredefKey(HKEY_CURRENT_USER, m_readOnly) != ERROR_SUCCESS)
            close();
    }
    ~DialogStateOutOfReach()
    {
        if (m_readOnly)
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        close();
    }

private:
    void close()
    {
        if (m_readOnly)
            RegCloseKey(m_readOnly);
        m_readOnly = nullptr;
    }
    HKEY m_readOnly = nullptr;
#else
    // The settings file is looked for in a folder that cannot exist, below a device.
    DialogStateOutOfReach()
    {
        QSettings::setPath(
            QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
#endif

public:
    DialogStateOutOfReach(const DialogStateOutOfReach &) = delete;
    DialogStateOutOfReach &operator=(const DialogStateOutOfReach &) = delete;
};

} // namespace

QString chooseExistingFile(QWidget *parent, const QString &caption, const QStringList &nameFilters,
    const QString &selectedFilter)
{
    // Built by hand: the static QFileDialog call cannot name its dialog, nor keep it from
    // its settings.
    std::unique_ptr<QFileDialog> dialog;
    {
        const DialogStateOutOfReach guard;
        dialog = std::make_unique<QFileDialog>(parent, caption);
    }
    dialog->setObjectName(QStringLiteral("open file dialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters);
    if (!selectedFilter.isEmpty())
        dialog->selectNameFilter(selectedFilter);
    const QString startFolder = QStringLiteral("/home");
    if (QDir(startFolder).exists())
        dialog->setDirectory(startFolder);
    QString chosen;
    if (dialog->exec() == QDialog::Accepted)
        chosen = dialog->selectedFiles().value(0);
    {
        const DialogStateOutOfReach guard;
        dialog.reset();
    }
    return chosen;
}
