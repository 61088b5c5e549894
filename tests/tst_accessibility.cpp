// SPDX-License-Identifier: MIT
// The result list as assistive tools see it: its column headers, their press action, and
// the events that let a tool follow the current row and the rows themselves.
#include "form1.h"
#include "resultmodel.h"
#include "resultview.h"

#include <QAccessible>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <memory>
#include <vector>

#include "testsupport.h"
#include "windowsupport.h"

namespace {

// What a tool would have been told: who raised each event, its kind, the child it names
// and, for a change of the rows, what changed.
struct HeardEvent
{
    const QObject *object;
    QAccessible::Event type;
    int child;
    QAccessibleTableModelChangeEvent::ModelChangeType change;
    QString childName;
};

std::vector<HeardEvent> &heardEvents()
{
    static std::vector<HeardEvent> events;
    return events;
}

void hear(QAccessibleEvent *event)
{
    const bool rowsChanged = event->type() == QAccessible::TableModelChanged;
    const auto change = rowsChanged
        ? static_cast<QAccessibleTableModelChangeEvent *>(event)->modelChangeType()
        : QAccessibleTableModelChangeEvent::DataChanged;
    // An event about an interface without an object of its own names no child.
    const int child = rowsChanged || !event->object() ? -1 : event->child();
    QAccessibleInterface *about = rowsChanged ? nullptr : event->accessibleInterface();
    heardEvents().push_back({event->object(), event->type(), child, change,
        about ? about->text(QAccessible::Name) : QString()});
}

// How many resets of its rows `from` announced.
int resetsHeard(const QObject *from)
{
    int count = 0;
    for (const HeardEvent &event : heardEvents()) {
        if (event.object == from && event.type == QAccessible::TableModelChanged
            && event.change == QAccessibleTableModelChangeEvent::ModelReset)
            ++count;
    }
    return count;
}

QStringList namesHeard(QAccessible::Event type)
{
    QStringList names;
    for (const HeardEvent &event : heardEvents()) {
        if (event.type == type)
            names.append(event.childName);
    }
    return names;
}

const HeardEvent *lastHeard(const QObject *from, QAccessible::Event type)
{
    for (auto event = heardEvents().rbegin(); event != heardEvents().rend(); ++event) {
        if (event->object == from && event->type == type)
            return &*event;
    }
    return nullptr;
}

// Four rows whose order differs by each column and each direction.
const QByteArray sample = "b.img:tex_c\n"
                          "d.img:tex_a\n"
                          "a.img:tex_d\n"
                          "c.img:tex_b\n";

QStringList columnTexts(const Form1 &window, int column)
{
    QStringList texts;
    for (const QStringList &row : shownRows(window))
        texts.append(row[column]);
    return texts;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void columnHeadersAreTheTablesFirstChildren_data();
    void columnHeadersAreTheTablesFirstChildren();
    void pressingAHeaderSortsAsAClick_data();
    void pressingAHeaderSortsAsAClick();
    void keysMovingTheCurrentRowAreAnnounced_data();
    void keysMovingTheCurrentRowAreAnnounced();
    void newRowsAreAnnouncedOnce_data();
    void newRowsAreAnnouncedOnce();

private:
    QAccessibleInterface *table() const;

    QTemporaryDir m_folder;
    QString m_previousFolder;
    std::unique_ptr<Form1> m_window;
};

void TestAccessibility::initTestCase()
{
    writeFile(m_folder.filePath(QStringLiteral("vozevoviz_1.txt")), sample);
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    // A tool is listening: Qt raises its events and hands them to the recorder.
    QAccessible::installUpdateHandler(&hear);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    m_window = std::make_unique<Form1>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestAccessibility::init()
{
    // Every case starts from the start-up order: every row, ascending by the first column.
    searchFor(*m_window, QString());
    m_window->listView1->sortByColumn(0, Qt::AscendingOrder);
    m_window->listView1->setFocus();
    m_window->listView1->setCurrentIndex(resultModel(*m_window)->index(0, 0));
    heardEvents().clear();
}

void TestAccessibility::cleanupTestCase()
{
    m_window.reset();
    QAccessible::installUpdateHandler(nullptr);
    QDir::setCurrent(m_previousFolder);
}

QAccessibleInterface *TestAccessibility::table() const
{
    return QAccessible::queryAccessibleInterface(m_window->listView1);
}

void TestAccessibility::columnHeadersAreTheTablesFirstChildren_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    QTest::newRow("Image File") << 0 << QStringLiteral("Image File");
    QTest::newRow("Texture File") << 1 << QStringLiteral("Texture File");
}

void TestAccessibility::columnHeadersAreTheTablesFirstChildren()
{
    QFETCH(int, column);
    QFETCH(QString, title);
    QAccessibleInterface *list = table();
    QVERIFY(list && list->tableInterface());
    const int rows = resultModel(*m_window)->rowCount();
    QCOMPARE(list->tableInterface()->rowCount(), rows);
    QCOMPARE(list->childCount(), (rows + 1) * 2);

    QAccessibleInterface *header = list->child(column);
    QVERIFY(header && header->isValid());
    QCOMPARE(header->role(), QAccessible::ColumnHeader);
    QCOMPARE(header->text(QAccessible::Name), title);
    QCOMPARE(header->parent(), list);
    QCOMPARE(list->indexOfChild(header), column);

    // Every cell of the column names that header, the first row's too, which is where
    // the platform bridge asks for a column's header.
    for (int row = 0; row < rows; ++row) {
        QAccessibleInterface *cell = list->tableInterface()->cellAt(row, column);
        QVERIFY(cell && cell->tableCellInterface());
        QCOMPARE(cell->text(QAccessible::Name), resultModel(*m_window)->text(row, column));
        QCOMPARE(cell->tableCellInterface()->columnHeaderCells(),
            QList<QAccessibleInterface *> {header});
        const int index = (row + 1) * 2 + column;
        QCOMPARE(list->indexOfChild(cell), index);
        QCOMPARE(list->child(index), cell);
    }

    // The header is also what lies under a point on it.
    const QRect area = header->rect();
    QVERIFY(!area.isEmpty());
    QCOMPARE(list->childAt(area.center().x(), area.center().y()), header);
}

void TestAccessibility::pressingAHeaderSortsAsAClick_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<int>("sortedColumn");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("firstColumn");
    QTest::newRow("sorted column turns over") << QList<int> {0} << 0 << Qt::DescendingOrder
                                              << QStringList {"d.img", "c.img", "b.img", "a.img"};
    QTest::newRow("and back") << QList<int> {0, 0} << 0 << Qt::AscendingOrder
                              << QStringList {"a.img", "b.img", "c.img", "d.img"};
    QTest::newRow("other column ascending") << QList<int> {1} << 1 << Qt::AscendingOrder
                                            << QStringList {"d.img", "c.img", "b.img", "a.img"};
    QTest::newRow("other column reversed") << QList<int> {1, 1} << 1 << Qt::DescendingOrder
                                           << QStringList {"a.img", "b.img", "c.img", "d.img"};
    QTest::newRow("first column again") << QList<int> {0, 1, 0} << 0 << Qt::AscendingOrder
                                        << QStringList {"a.img", "b.img", "c.img", "d.img"};
}

void TestAccessibility::pressingAHeaderSortsAsAClick()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, sortedColumn);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, firstColumn);
    QHeaderView *header = m_window->listView1->header();

    // Clicks first, for what the presses must match.
    for (int column : presses)
        clickHeader(*m_window, column);
    const QList<QStringList> clickedRows = shownRows(*m_window);
    QCOMPARE(header->sortIndicatorSection(), sortedColumn);
    QCOMPARE(header->sortIndicatorOrder(), order);
    m_window->listView1->sortByColumn(0, Qt::AscendingOrder);
    heardEvents().clear();

    for (int column : presses) {
        QAccessibleInterface *pressed = table()->child(column);
        QVERIFY(pressed && pressed->actionInterface());
        QVERIFY(pressed->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        pressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QCOMPARE(header->sortIndicatorSection(), sortedColumn);
    QCOMPARE(header->sortIndicatorOrder(), order);
    QCOMPARE(columnTexts(*m_window, 0), firstColumn);
    QCOMPARE(shownRows(*m_window), clickedRows);

    // The sort state is read from the headers, and both tell of each new order.
    const QStringList told = namesHeard(QAccessible::DescriptionChanged);
    QCOMPARE(told.count(QStringLiteral("Image File")), presses.size());
    QCOMPARE(told.count(QStringLiteral("Texture File")), presses.size());
    QCOMPARE(table()->child(sortedColumn)->text(QAccessible::Description),
        order == Qt::AscendingOrder ? QStringLiteral("Sorted ascending")
                                    : QStringLiteral("Sorted descending"));
    QCOMPARE(table()->child(1 - sortedColumn)->text(QAccessible::Description), QString());
}

void TestAccessibility::keysMovingTheCurrentRowAreAnnounced_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("row");
    QTest::newRow("Down") << Qt::Key_Down << 1;
    QTest::newRow("End") << Qt::Key_End << 3;
    QTest::newRow("Page Down") << Qt::Key_PageDown << 3;
}

void TestAccessibility::keysMovingTheCurrentRowAreAnnounced()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, row);
    ResultView *list = m_window->listView1;
    QTest::keyClick(list, key);
    QCOMPARE(list->currentIndex().row(), row);

    // The new current cell is named by its place among the table's children, after the
    // two headers, and the tool reads its text through it.
    const int child = (row + 1) * 2;
    const HeardEvent *focus = lastHeard(list, QAccessible::Focus);
    QVERIFY(focus);
    QCOMPARE(focus->child, child);
    QCOMPARE(focus->childName, resultModel(*m_window)->text(row, 0));
    QCOMPARE(table()->focusChild(), table()->child(child));
    QVERIFY(table()->child(child)->state().focused);

    const HeardEvent *added = lastHeard(list, QAccessible::SelectionAdd);
    QVERIFY(added);
    QCOMPARE(added->child, child);
    QVERIFY(table()->child(child)->state().selected);
    const HeardEvent *removed = lastHeard(list, QAccessible::SelectionRemove);
    QVERIFY(removed);
    QCOMPARE(removed->child, 2);
    QVERIFY(!table()->child(2)->state().selected);
}

void TestAccessibility::newRowsAreAnnouncedOnce_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("rows");
    QTest::newRow("some rows") << QStringLiteral("tex_a") << 1;
    QTest::newRow("no rows") << QStringLiteral("absent") << 0;
    QTest::newRow("every row") << QString() << 4;
}

void TestAccessibility::newRowsAreAnnouncedOnce()
{
    QFETCH(QString, term);
    QFETCH(int, rows);
    QAccessibleInterface *before = table()->tableInterface()->cellAt(0, 0);
    const QAccessible::Id cellBefore = QAccessible::uniqueId(before);
    const QAccessible::Id headerBefore = QAccessible::uniqueId(table()->child(0));

    searchFor(*m_window, term);
    QCOMPARE(resetsHeard(m_window->listView1), 1);
    QCOMPARE(table()->tableInterface()->rowCount(), rows);
    QCOMPARE(table()->childCount(), (rows + 1) * 2);
    // The old cells are gone with their rows; the headers stay for the same columns.
    QCOMPARE(QAccessible::accessibleInterface(cellBefore), nullptr);
    QCOMPARE(QAccessible::uniqueId(table()->child(0)), headerBefore);

    // A new order changes every row as well.
    heardEvents().clear();
    clickHeader(*m_window, 1);
    QCOMPARE(resetsHeard(m_window->listView1), 1);
    QCOMPARE(QAccessible::uniqueId(table()->child(0)), headerBefore);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
