// Loading an index and searching it.
#include "form1.h"

#include "filedialog.h"
#include "indexreader.h"
#include "matcher.h"
#include "processwide.h"
#include "resultmodel.h"

#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeView>

namespace {

QString failedToLoad(const QString &name)
{
    return QStringLiteral("Failed to load data file ") + name;
}

QString loaded(const QString &name)
{
    return QStringLiteral("Loaded ") + name;
}

} // namespace

void Form1::loadDefaultData()
{
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1->setAllColumnsShowFocus(true);

    dataFileName = QStringLiteral("vozevoviz_1.txt");
    const IndexReadResult result = readIndexFile(dataFileName);
    if (result.ok()) {
        dataLines = result.lines;
        statusBar()->showMessage(loaded(dataFileName));
    } else {
        statusBar()->showMessage(failedToLoad(dataFileName));
    }
}

void Form1::fileOpen()
{
    const QString path = chooseExistingFile(
        this, QStringLiteral("Select an Oxbrook data file"), {QStringLiteral("Text (*.txt)")});
    // A cancelled dialog leaves the loaded index and the message as they are.
    if (path.isEmpty())
        return;
    // The loaded lines are replaced only by a file that could be read.
    const IndexReadResult result = readIndexFile(path);
    // Named as the system writes paths: with backslashes on Windows.
    if (!result.ok()) {
        statusBar()->showMessage(failedToLoad(QDir::toNativeSeparators(path)));
        return;
    }
    dataLines = result.lines;
    statusBar()->showMessage(loaded(QDir::toNativeSeparators(path)));
}

void Form1::editFind()
{
    const QString term = lineEdit1->text();
    std::vector<quint32> rows;
    if (dataLines)
        rows = findMatchingLines(*dataLines, term);
    const size_t found = rows.size();
    m_resultModel->setResults(dataLines, std::move(rows));
    listView1->resizeColumnToContents(0);
    listView1->resizeColumnToContents(1);
    if (found > 0)
        statusBar()->showMessage(QStringLiteral("Found %1 results").arg(found));
    else
        statusBar()->showMessage(QStringLiteral("No matches found"));
}
