// SPDX-License-Identifier: MIT
// What the window offers beyond its fixed parts, through the real widgets: texts that fit,
// the keyboard path through the list, copying, the row menu, tooltips, dropping an index,
// the browse dialog's first filter and the bold match in each cell.
#include "form1.h"
#include "highlightdelegate.h"
#include "highlightdelegate_testing.h"
#include "occurrences.h"
#include "processwide.h"
#include "resultmodel.h"
#include "resultview.h"
#include "resultview_testing.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <map>

#include "testsupport.h"
#include "windowsupport.h"

namespace {

// Records the launches that a key or a menu asks for, without starting anything.
class LaunchRecordingForm : public Form1
{
public:
    int launches = 0;
    QString launchedImageFile;
    void pushButton1_clicked() override
    {
        ++launches;
        launchedImageFile = resultModel(*this)->text(listView1->currentIndex().row(), 0);
    }
};

// Shows the window listing every row, with focus in the list and its first row current.
void showEveryRowFromTheFirst(Form1 &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    searchFor(window, QString());
    window.listView1->setFocus();
    window.listView1->setCurrentIndex(resultModel(window)->index(0, 0));
}

const QByteArray sample = "b.img:brick\n"
                          "a.img:moss\n"
                          "c.img:slate_slate\n";

// An index of 200 short rows "i<n>.img:t<n>" and one with `imageFile` and texture "a".
void writeShortRowsAnd(const QString &imageFile)
{
    QByteArray index;
    for (int i = 0; i < 200; ++i)
        index += "i" + QByteArray::number(i) + ".img:t" + QByteArray::number(i) + "\n";
    index += imageFile.toUtf8() + ":a\n";
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
}

// The width a widget's text takes, and the room it has, measured as the style draws it.
QPair<int, int> textAndRoom(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return {metrics.size(Qt::TextShowMnemonic, button->text()).width(), room.width()};
    }
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (label && label->textFormat() == Qt::RichText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        return {int(std::ceil(document.idealWidth())), label->contentsRect().width()};
    }
    if (label)
        return {metrics.horizontalAdvance(label->text()), label->contentsRect().width()};
    return {0, 0};
}

void sendDrop(QWidget *target, const QList<QUrl> &urls, bool *accepted)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    *accepted = enter.isAccepted();
    if (!*accepted)
        return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

// The option the list gives a cell of `width` at `at`.
QStyleOptionViewItem cellOption(
    const ResultView &list, int width, bool selected, const QPoint &at = QPoint())
{
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.rect = QRect(at, QSize(width, 24));
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    const int iconSize = list.style()->pixelMetric(QStyle::PM_SmallIconSize);
    option.decorationSize = QSize(iconSize, iconSize);
    option.showDecorationSelected
        = list.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &list);
    if (selected)
        option.state |= QStyle::State_Selected;
    return option;
}

// A cell as `delegate` draws it on white.
QImage drawnBy(const QAbstractItemDelegate &delegate, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    QImage image(
        option.rect.right() + 1, option.rect.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

// Dark red text on cream, where the styles have black on white.
void giveColoursOfItsOwn(ResultView *list)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, Qt::darkRed);
    palette.setColor(QPalette::Base, QColor(255, 250, 230));
    list->setPalette(palette);
}

// The text a tooltip shows, its lines joined again.
QString shownToolTip()
{
    QTextDocument document;
    document.setHtml(QToolTip::text());
    return document.toPlainText().remove(u'\n');
}

// The tooltip shown for the list's cell at `row`, `column`; empty where none shows.
QString listTipAt(Form1 &window, int row, int column)
{
    QToolTip::hideText();
    ResultView *list = window.listView1;
    const QRect cell = list->visualRect(resultModel(window)->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    // A cell that fits shows no tip and lets the event go.
    return help.isAccepted() && QToolTip::isVisible() ? shownToolTip() : QString();
}

// Counts the paints each watched widget gets.
class PaintCounter : public QObject
{
public:
    std::map<const QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// The row type-ahead goes to, read the plain way: every row's text in turn from `from`,
// wrapping round.
int plainRowStartingWith(const ResultModel &model, int column, const QString &prefix, int from)
{
    const int rows = model.rowCount();
    if (rows == 0 || prefix.isEmpty())
        return -1;
    const int start = std::clamp(from, 0, rows - 1);
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (model.text(row, column).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

// What a user may type: the first letters of the texts of every `stride`th row, in either
// case, and a few more.
QStringList typedPrefixes(const ResultModel &model, int stride)
{
    QStringList prefixes {
        QStringLiteral("zq"), QStringLiteral("\u00AD"), QStringLiteral(":"), QStringLiteral("aB")};
    for (int row = 0; row < model.rowCount(); row += stride) {
        for (int column = 0; column < 2; ++column) {
            const QString text = model.text(row, column);
            for (int length = 1; length <= 3 && length <= text.size(); ++length)
                prefixes << text.left(length) << text.left(length).toUpper()
                         << text.left(length).toLower();
        }
    }
    prefixes.removeDuplicates();
    return prefixes;
}

// Interleaved in a language's order: texts that differ only by a character it ignores.
QByteArray ignoredStarts(int pairs)
{
    QByteArray index;
    for (int i = 0; i < pairs; ++i) {
        const QByteArray n = QByteArray::number(i);
        index += "\xC2\xAD"
                 "a"
            + n + ".img:t" + n + "\nA" + n
            + ".img:\xC2\xAD"
              "t"
            + n + "\n";
    }
    return index;
}

} // namespace

class TestConveniences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textsFitTheirWidgets();
    void barsLeaveTheWidgetsUncovered_data();
    void barsLeaveTheWidgetsUncovered();
    void keyboardPath_data();
    void keyboardPath();
    void currentRowIsAlwaysSelected();
    void typeAhead_data();
    void typeAhead();
    void typeAheadFindsFarRows();
    void typeAheadAgreesWithAPlainScan_data();
    void typeAheadAgreesWithAPlainScan();
    void rowMenu_data();
    void rowMenu();
    void tooltipsShowWholeTexts();
    void columnsWidenToRowsASortBrings();
    void lastRowsFitTheirColumnsBeforeTheyAreShown();
    void aSortRepaintsTheRowsAlone();
    void fieldsTakeWholePastes_data();
    void fieldsTakeWholePastes();
    void dropOpensOneFile_data();
    void dropOpensOneFile();
    void dropIsTakenAsACopy_data();
    void dropIsTakenAsACopy();
    void browseShowsThisSystemsProgramsFirst();
    void boldRuns_data();
    void boldRuns();
    void boldCellsFitTheirColumns();
    void plainCellsLookAsTheStyleDrawsThem_data();
    void plainCellsLookAsTheStyleDrawsThem();
    void boldCellsShowTheirWholeText_data();
    void boldCellsShowTheirWholeText();
    void listLooksAsTheStyleDrawsIt_data();
    void listLooksAsTheStyleDrawsIt();
    void keptCellsLookAsDrawnAfresh_data();
    void keptCellsLookAsDrawnAfresh();
    void aSortKeepsTheCurrentRowOnItsLine_data();
    void aSortKeepsTheCurrentRowOnItsLine();
    void columnsSizedByHandKeepTheirWidth();
    void aLongTextLeavesTheHeaderInSight();
    void cutCellsEndInAnEllipsis_data();
    void cutCellsEndInAnEllipsis();
    void longTipsWrapToTheScreen_data();
    void longTipsWrapToTheScreen();
    void aCutStatusMessageEndsInAnEllipsis();
    void headerLabelsStayInSight_data();
    void headerLabelsStayInSight();

private:
    bool styleTheList(Form1 &window, const QString &style);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previousFolder;
    std::unique_ptr<QStyle> m_listStyle; // outlives the test's window
};

void TestConveniences::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestConveniences::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    dataLines.reset();
    writeFile(QStringLiteral("vozevoviz_1.txt"), sample);
}

void TestConveniences::cleanup()
{
    QDir::setCurrent(m_previousFolder);
    m_folder.reset();
    m_listStyle.reset();
}

// Gives the list the style named, or leaves the platform's for no name; false where this
// system has no such style.
bool TestConveniences::styleTheList(Form1 &window, const QString &style)
{
    if (style.isEmpty())
        return true;
    if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
        return false;
    m_listStyle.reset(QStyleFactory::create(style));
    window.listView1->setStyle(m_listStyle.get());
    return true;
}

// At the platform's font, and at twice the scale when run so, every fixed text is whole.
void TestConveniences::textsFitTheirWidgets()
{
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> widgets {button(window, "pushButton1"), button(window, "pushButton2"),
        label(window, "textLabel1"), label(window, "textLabel1_2"), button(window, "pushButton3")};
    for (QWidget *widget : widgets) {
        const auto [text, room] = textAndRoom(widget);
        QVERIFY2(text <= room,
            qPrintable(QStringLiteral("%1: text %2 px, room %3 px at %4 pt, scale %5")
                           .arg(widget->objectName())
                           .arg(text)
                           .arg(room)
                           .arg(widget->font().pointSizeF())
                           .arg(window.devicePixelRatio())));
        QVERIFY(widget->toolTip().isEmpty());
    }
    // Never larger than the platform's own size.
    QVERIFY(
        button(window, "pushButton1")->font().pointSizeF() <= QApplication::font().pointSizeF());
    // The geometry stays as it is.
    QCOMPARE(button(window, "pushButton1")->geometry(), QRect(270, 430, 90, 20));
    QCOMPARE(label(window, "textLabel1")->geometry(), QRect(11, 409, 100, 21));
}

void TestConveniences::barsLeaveTheWidgetsUncovered_data()
{
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("atRunTime");
    QTest::newRow("platform's size") << 0.0 << false;
    QTest::newRow("14 pt") << 14.0 << false;
    QTest::newRow("18 pt") << 18.0 << false;
    QTest::newRow("18 pt once the window is shown") << 18.0 << true;
    QTest::newRow("36 pt") << 36.0 << false;
}

// However large the application's font, before the window is built or while it is shown,
// the menu bar and the status bar cover no widget and the central area keeps its height.
void TestConveniences::barsLeaveTheWidgetsUncovered()
{
    QFETCH(qreal, pointSize);
    QFETCH(bool, atRunTime);
    const QFont platform = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(platform); });
    int platformHeight = 0;
    {
        Form1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        platformHeight = window.centralWidget()->height();
    }
    QFont large = platform;
    if (pointSize > 0)
        large.setPointSizeF(pointSize);
    if (!atRunTime)
        QApplication::setFont(large);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (atRunTime) {
        QApplication::setFont(large);
        QTRY_COMPARE(window.font().pointSizeF(), large.pointSizeF());
        QCoreApplication::sendPostedEvents(); // the layouts' requests
    }
    QCOMPARE(window.centralWidget()->height(), platformHeight);

    const QWidget *central = window.centralWidget();
    const auto inWindow = [&](const QWidget *widget) {
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    };
    for (const QWidget *child :
        central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect shown = inWindow(child);
        QVERIFY2(inWindow(central).contains(shown), qPrintable(child->objectName()));
        QVERIFY2(!shown.intersects(inWindow(window.menuBar())), qPrintable(child->objectName()));
        QVERIFY2(!shown.intersects(inWindow(window.statusBar())), qPrintable(child->objectName()));
    }
    // The bars' own texts are whole, never above the platform's size.
    for (QAction *menu : window.menuBar()->actions())
        QVERIFY(window.menuBar()->rect().contains(window.menuBar()->actionGeometry(menu)));
    QVERIFY(QFontMetrics(window.statusBar()->font()).height() <= window.statusBar()->height());
    QVERIFY(window.menuBar()->font().pointSizeF() <= QApplication::font().pointSizeF());
    QVERIFY(window.statusBar()->font().pointSizeF() <= QApplication::font().pointSizeF());
    // A refit leaves the status bar's tooltip with its message.
    QVERIFY(!window.statusBar()->currentMessage().isEmpty());
    QCOMPARE(window.statusBar()->toolTip(), window.statusBar()->currentMessage());
}

void TestConveniences::keyboardPath_data()
{
    QTest::addColumn<int>("intoListKey");
    QTest::addColumn<int>("launchKey");
    QTest::newRow("Down, Return") << int(Qt::Key_Down) << int(Qt::Key_Return);
    QTest::newRow("Page Down, Enter") << int(Qt::Key_PageDown) << int(Qt::Key_Enter);
}

void TestConveniences::keyboardPath()
{
    QFETCH(int, intoListKey);
    QFETCH(int, launchKey);
    LaunchRecordingForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Typing starts in the search field; the Tab order itself is unchanged.
    QCOMPARE(QApplication::focusWidget(), window.lineEdit1);
    QTest::keyClicks(window.lineEdit1, QStringLiteral(".img"));
    QTest::keyClick(window.lineEdit1, Qt::Key_Return);
    QCOMPARE(statusMessage(window), QStringLiteral("Found 3 results"));

    QTest::keyClick(window.lineEdit1, Qt::Key(intoListKey));
    QCOMPARE(QApplication::focusWidget(), window.listView1);
    QCOMPARE(window.listView1->currentIndex().row(), 0);
    QVERIFY(window.listView1->selectionModel()->isRowSelected(0, {}));
    QTest::keyClick(window.listView1, Qt::Key_Down);
    QCOMPARE(window.listView1->currentIndex().row(), 1);

    QTest::keyClick(window.listView1, Qt::Key(launchKey));
    QCOMPARE(window.launches, 1);
    QCOMPARE(window.launchedImageFile, QStringLiteral("b.img"));

    // Ctrl+C copies the current row's image file, exactly.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window.listView1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b.img"));
}

// No current row the launch would use without the user seeing it: the current row is the
// selected one, however it moved there.
void TestConveniences::currentRowIsAlwaysSelected()
{
    Form1 window;
    showEveryRowFromTheFirst(window);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(window.listView1, Qt::Key_Down, Qt::ControlModifier);
    const int current = window.listView1->currentIndex().row();
    QVERIFY(window.listView1->selectionModel()->isRowSelected(current, {}));
    QCOMPARE(window.listView1->selectionModel()->selectedRows().size(), 1);
    // Ctrl and a click on the current row would unselect it elsewhere.
    const QPoint row
        = window.listView1->visualRect(resultModel(window)->index(current, 0)).center();
    QTest::mouseClick(window.listView1->viewport(), Qt::LeftButton, Qt::ControlModifier, row);
    QVERIFY(window.listView1->selectionModel()->isRowSelected(current, {}));
}

void TestConveniences::typeAhead_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("row");
    // Rows: alpha.img, Apple.img, beta.img, Bravo.img, \u212Aelvin.img
    QTest::newRow("first letter, any case") << "b" << 2;
    QTest::newRow("the same letter again steps on") << "bb" << 3;
    QTest::newRow("letters add up") << "bra" << 3;
    QTest::newRow("a capital finds small letters") << "AP" << 1;
    QTest::newRow("beyond ASCII, folded as Qt folds") << "kel" << 4;
    QTest::newRow("nothing starts so: no move") << "z" << 0;
}

void TestConveniences::typeAhead()
{
    QFETCH(QString, keys);
    QFETCH(int, row);
    writeFile(QStringLiteral("vozevoviz_1.txt"),
        "\xEF\xBB\xBF"
        "beta.img:1\nApple.img:2\nBravo.img:3\nalpha.img:4\n\xE2\x84\xAA"
        "elvin.img:5\n");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Form1 window;
    QLocale::setDefault(QLocale::c());
    showEveryRowFromTheFirst(window);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(window.listView1, keys);
    QCOMPARE(window.listView1->currentIndex().row(), row);
    QVERIFY(window.listView1->selectionModel()->isRowSelected(row, {}));
    // Home and End reach the ends of the list.
    QTest::keyClick(window.listView1, Qt::Key_End);
    QCOMPARE(window.listView1->currentIndex().row(), 4);
    QTest::keyClick(window.listView1, Qt::Key_Home);
    QCOMPARE(window.listView1->currentIndex().row(), 0);
}

void TestConveniences::typeAheadFindsFarRows()
{
    // Thousands of rows before the one sought, and the list sorted by the other column.
    QByteArray index;
    for (int i = 0; i < 9000; ++i)
        index += "a" + QByteArray::number(i) + ".img:t" + QByteArray::number(9000 - i) + "\n";
    index += "zeta.img:t0\n";
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    Form1 window;
    showEveryRowFromTheFirst(window);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(window.listView1, QStringLiteral("z"));
    QCOMPARE(resultModel(window)->index(window.listView1->currentIndex().row(), 0).data(),
        QVariant(QStringLiteral("zeta.img")));
    window.listView1->sortByColumn(1, Qt::DescendingOrder);
    window.listView1->setCurrentIndex(resultModel(window)->index(0, 0));
    QTest::keyClicks(window.listView1, QStringLiteral("z"));
    QCOMPARE(window.listView1->currentIndex().row(), 9000);
}

void TestConveniences::typeAheadAgreesWithAPlainScan_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("locale");
    const QByteArray mixedCase = "Alpha.img:zeta\nalpha.img:Zulu\nbeta.img\nBETA.img:b\n"
                                 ":no_image\nbravo.img:Beta\n_under.img:alpha\nAlpha.img:ALPHA\n"
                                 "a:b\nab:ba\nAB:BA\naB:c\n";
    const QByteArray beyondAscii = "\xC3\x89mile.img:\xCF\x89mega\n\xC3\xA9mile.img:\xCE\xA9mega\n"
                                   "\xE2\x84\xAA"
                                   "elvin.img:kelvin\nkelvin.img:\xE2\x84\xAA\n"
                                   "stra\xC3\x9F"
                                   "e.img:\xC3\x9F\n\xF0\x90\x90\x80.img:\xF0\x90\x90\xA8\n"
                                   "\xF0\x90\x90\xA8x.img:\xF0\x90\x90\x80y\nemile.img:Omega\n";
    QTest::newRow("mixed case, code order") << mixedCase << QStringLiteral("C");
    QTest::newRow("mixed case, a language's order") << mixedCase << QStringLiteral("en_US");
    QTest::newRow("beyond ASCII, UTF-8") << beyondAscii << QStringLiteral("en_US");
    QTest::newRow("beyond ASCII, code order") << beyondAscii << QStringLiteral("C");
    const QString text = QString::fromUtf8(beyondAscii);
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("beyond ASCII, UTF-16") << utf16 << QStringLiteral("en_US");
    QTest::newRow("bytes that do not decode")
        << QByteArray("\xFF"
                      "a.img:\xC3\n\xC3"
                      "b.img:\xE2\x84\n\xEF\xBF\xBD.img:x\nx.img:\xFF\n")
        << QStringLiteral("C");
    QByteArray farRows;
    for (int i = 0; i < 4500; ++i)
        farRows += "a" + QByteArray::number(i) + ".img:b" + QByteArray::number(i % 7) + "\n";
    farRows += "AB_far.img:ab\nab_far.img:Ab\n";
    QTest::newRow("rows far beyond the next few") << farRows << QStringLiteral("C");
    // Letters that hold for hundreds of lines, in either case, each column on its own beat.
    QByteArray seldomChanges;
    for (int i = 0; i < 5000; ++i) {
        const auto letter
            = [i](int beat) { return char((i / beat % 2 ? 'A' : 'a') + i / beat % 17); };
        seldomChanges += letter(300) + QByteArray::number(i % 13) + ".img:" + letter(420)
            + QByteArray::number(i) + "\n";
    }
    QTest::newRow("letters that change seldom") << seldomChanges << QStringLiteral("C");
    QTest::newRow("letters that change seldom, a language's order")
        << seldomChanges << QStringLiteral("en_US");
    // One letter in either case for every text of a column, and one beyond ASCII, whose
    // first unit alone does not tell it.
    QByteArray oneLetter;
    for (int i = 0; i < 3000; ++i) {
        oneLetter += (i % 3 ? "pa" : "Pb") + QByteArray::number(i % 29)
            + ".img:" + (i % 5 ? "\xC3\xA9t" : "\xC3\x89T") + QByteArray::number(i % 31) + "\n";
    }
    QTest::newRow("one letter throughout") << oneLetter << QStringLiteral("C");
    QTest::newRow("one letter throughout, a language's order")
        << oneLetter << QStringLiteral("en_US");
    QTest::newRow("starts that change at every row")
        << ignoredStarts(600) << QStringLiteral("en_US");
}

// Type-ahead's answers, for every sort, with and without a search, in both columns, from
// rows all over the list.
void TestConveniences::typeAheadAgreesWithAPlainScan()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, locale);
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    QLocale::setDefault(QLocale(locale));
    Form1 window;
    QLocale::setDefault(QLocale::c());
    const ResultModel &model = *resultModel(window);
    for (const QString &term : {QString(), QStringLiteral("1"), QStringLiteral("a")}) {
        searchFor(window, term);
        const int rows = model.rowCount();
        // Every row of a small list; of a large one, rows spread over it.
        const int stride = rows > 60 ? rows / 8 : 1;
        const QStringList prefixes = typedPrefixes(model, stride);
        QList<int> froms {-1, 0, 1, rows / 2, rows - 1, rows};
        for (int row = 0; row < rows; row += stride)
            froms << row;
        for (const auto &[sortColumn, order] :
            {std::pair {0, Qt::AscendingOrder}, std::pair {0, Qt::DescendingOrder},
                std::pair {1, Qt::AscendingOrder}, std::pair {1, Qt::DescendingOrder}}) {
            window.listView1->sortByColumn(sortColumn, order);
            for (int column = 0; column < 2; ++column) {
                for (const QString &prefix : prefixes) {
                    for (const int from : froms) {
                        const int found = model.findRowStartingWith(column, prefix, from);
                        if (found != plainRowStartingWith(model, column, prefix, from))
                            QFAIL(qPrintable(QStringLiteral("'%1' from row %2 of column %3, "
                                                            "sorted by %4 %5, search '%6': row %7")
                                                 .arg(prefix)
                                                 .arg(from)
                                                 .arg(column)
                                                 .arg(sortColumn)
                                                 .arg(order)
                                                 .arg(term)
                                                 .arg(found)));
                    }
                }
            }
        }
    }
}

void TestConveniences::rowMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("launches");
    QTest::newRow("Copy Image File") << "Copy Image File"
                                     << "c.img" << 0;
    QTest::newRow("Copy Texture File") << "Copy Texture File"
                                       << "slate_slate" << 0;
    QTest::newRow("Launch SparkIV") << "Launch SparkIV" << QString() << 1;
}

void TestConveniences::rowMenu()
{
    QFETCH(QString, action);
    QFETCH(QString, clipboard);
    QFETCH(int, launches);
    LaunchRecordingForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    QGuiApplication::clipboard()->clear();
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *item : menu->actions()) {
            offered += item->text();
            if (item->text() == action)
                item->trigger();
        }
        menu->close();
    });
    // The menu on the last row makes it current and acts on it.
    const QRect row = window.listView1->visualRect(resultModel(window)->index(2, 0));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row.center(),
        window.listView1->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(window.listView1->viewport(), &menuEvent);
    QCOMPARE(offered, (QStringList {"Copy Image File", "Copy Texture File", "Launch SparkIV"}));
    QCOMPARE(window.listView1->currentIndex().row(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(window.launches, launches);
}

void TestConveniences::tooltipsShowWholeTexts()
{
    const QString longImage
        = QStringLiteral("models/") + QString(130, u'x') + QStringLiteral(".img");
    const QString hugeImage = QString(3000, u'y');
    writeFile(QStringLiteral("vozevoviz_1.txt"),
        (longImage + ":a\nshort.img:b\n" + hugeImage + ":c\n").toUtf8());
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    // Columns as narrow as the view, so that the long texts do not fit.
    window.listView1->header()->resizeSection(0, 120);
    const auto tipAt = [&](int row, int column) { return listTipAt(window, row, column); };
    QCOMPARE(shownRows(window).at(0).at(0), longImage);
    QCOMPARE(tipAt(0, 0), longImage);
    QCOMPARE(tipAt(1, 0), QString()); // "short.img" fits
    QCOMPARE(tipAt(2, 0), hugeImage.left(1000));

    // The status bar's whole message, its line break included.
    window.lineEdit2->setText(QStringLiteral("/nowhere/viewer"));
    window.listView1->setCurrentIndex(resultModel(window)->index(1, 0));
    button(window, "pushButton1")->click();
    QCOMPARE(window.statusBar()->toolTip(),
        QStringLiteral("Failed to start SparkIV.\nCheck the location of the program is correct."));
}

void TestConveniences::columnsWidenToRowsASortBrings()
{
    // The longest image file sorts amid the others by image and first by texture: far out
    // of view until the Texture File header is clicked.
    const QString longImage = QStringLiteral("i5/") + QString(20, u'w') + QStringLiteral(".img");
    writeShortRowsAnd(longImage);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    QHeaderView *header = window.listView1->header();
    const int longWidth = window.listView1->fontMetrics().horizontalAdvance(longImage);
    QVERIFY(header->sectionSize(0) < longWidth);
    clickHeader(window, 1);
    QCOMPARE(shownRows(window).at(0).at(0), longImage);
    QVERIFY(header->sectionSize(0) >= longWidth);
}

void TestConveniences::lastRowsFitTheirColumnsBeforeTheyAreShown()
{
    // The longest image file sorts last: the End key, or a second click on the Image File
    // header, brings it into columns that are wide enough already.
    const QString longImage = QStringLiteral("z/") + QString(20, u'w') + QStringLiteral(".img");
    writeShortRowsAnd(longImage);
    Form1 window;
    showEveryRowFromTheFirst(window);
    QHeaderView *header = window.listView1->header();
    const int width = header->sectionSize(0);
    QVERIFY(width >= window.listView1->fontMetrics().horizontalAdvance(longImage));
    QTest::keyClick(window.listView1, Qt::Key_End);
    QCOMPARE(window.listView1->currentIndex().row(), 200);
    QCOMPARE(header->sectionSize(0), width);
}

void TestConveniences::aSortRepaintsTheRowsAlone()
{
    // Rows wider than the list and more than it shows: both scroll bars stand, and a sort
    // that neither widens a column nor scrolls leaves them as they are.
    QByteArray index;
    for (int i = 0; i < 300; ++i)
        index += "m/" + QByteArray(40, 'w') + QByteArray::number(i % 7) + ".img:t"
            + QByteArray::number(i) + "\n";
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    ResultView *list = window.listView1;
    QTRY_VERIFY(list->horizontalScrollBar()->isVisible() && list->verticalScrollBar()->isVisible());
    QTest::qWait(20);
    PaintCounter counter;
    for (QWidget *widget : {static_cast<QWidget *>(list->horizontalScrollBar()),
             static_cast<QWidget *>(list->verticalScrollBar()), list->viewport()})
        widget->installEventFilter(&counter);
    const QList<QStringList> before = shownRows(window);
    clickHeader(window, 1);
    QTRY_VERIFY(counter.paints[list->viewport()] > 0);
    QTest::qWait(20);
    QVERIFY(shownRows(window) != before);
    QCOMPARE(counter.paints[list->horizontalScrollBar()], 0);
    QCOMPARE(counter.paints[list->verticalScrollBar()], 0);
}

void TestConveniences::fieldsTakeWholePastes_data()
{
    QTest::addColumn<bool>("searchField");
    QTest::newRow("search field") << true;
    QTest::newRow("location field") << false;
}

// 100,000 characters pasted with Ctrl+V arrive whole, and the search finds the lines that
// hold all of them, not those that hold only the first 32,767.
void TestConveniences::fieldsTakeWholePastes()
{
    QFETCH(bool, searchField);
    const QString pasted = QString(99999, QLatin1Char('p')) + QLatin1Char('q');
    const QByteArray index
        = "whole.img:" + pasted.toUtf8() + "\ncut.img:" + pasted.left(32767).toUtf8() + "\n";
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = searchField ? window.lineEdit1 : window.lineEdit2;
    field->setFocus();
    QGuiApplication::clipboard()->setText(pasted);

    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(field->text().size(), pasted.size());
    QCOMPARE(field->text(), pasted);
    if (!searchField)
        return;
    qsizetype holding = 0;
    for (const QByteArray &line : index.split('\n'))
        holding += QString::fromUtf8(line).contains(pasted) ? 1 : 0;
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(resultModel(window)->rowCount(), holding);
    QCOMPARE(statusMessage(window), QStringLiteral("Found %1 results").arg(holding));
    QCOMPARE(resultModel(window)->text(0, 0), QStringLiteral("whole.img"));
}

void TestConveniences::dropOpensOneFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("opens");
    QTest::newRow("one index") << QStringList {"other.txt"} << true;
    QTest::newRow("two files") << QStringList {"other.txt", "vozevoviz_1.txt"} << false;
    QTest::newRow("not a local file") << QStringList {"https://oxbrook.example.org/x.txt"} << false;
}

void TestConveniences::dropOpensOneFile()
{
    QFETCH(QStringList, files);
    QFETCH(bool, opens);
    const QString other = writeFile(m_folder->filePath(QStringLiteral("other.txt")), "x.img:one\n");
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<QUrl> urls;
    for (const QString &file : files)
        urls += file.contains(u':') ? QUrl(file) : QUrl::fromLocalFile(m_folder->filePath(file));
    // On the window, and on a field that would otherwise take the path as text.
    for (QWidget *target :
        {static_cast<QWidget *>(&window), static_cast<QWidget *>(window.lineEdit1)}) {
        dataLines.reset();
        window.statusBar()->clearMessage();
        bool accepted = false;
        sendDrop(target, urls, &accepted);
        QCOMPARE(accepted, opens);
        if (opens) {
            QCOMPARE(statusMessage(window), QStringLiteral("Loaded ") + other);
            QVERIFY(dataLines);
            QCOMPARE(dataLines->size(), 1);
            QVERIFY(window.lineEdit1->text().isEmpty());
        } else {
            QVERIFY(!dataLines);
        }
    }
}

void TestConveniences::dropIsTakenAsACopy_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("modifiers"); // how a user makes the source propose an action
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("taken"); // Qt::IgnoreAction: refused, nothing opened

    const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QTest::newRow("proposed move")
        << all << int(Qt::ShiftModifier) << int(Qt::MoveAction) << int(Qt::CopyAction);
    QTest::newRow("proposed copy")
        << all << int(Qt::ControlModifier) << int(Qt::CopyAction) << int(Qt::CopyAction);
    QTest::newRow("proposed link")
        << all << int(Qt::AltModifier) << int(Qt::LinkAction) << int(Qt::CopyAction);
    QTest::newRow("only move and link offered")
        << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::ShiftModifier) << int(Qt::MoveAction)
        << int(Qt::LinkAction);
    QTest::newRow("only move offered") << int(Qt::MoveAction) << int(Qt::NoModifier)
                                       << int(Qt::MoveAction) << int(Qt::IgnoreAction);
}

// The answer each drag event gets, on the window and on a field: never a move, which would
// let the source delete the user's index.
void TestConveniences::dropIsTakenAsACopy()
{
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(int, proposed);
    QFETCH(int, taken);
    const QString other = writeFile(m_folder->filePath(QStringLiteral("other.txt")), "x.img:one\n");
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(other)});
    data.setText(other); // as file managers offer it too, which a field would take
    const auto actions = Qt::DropActions(offered);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    const bool accepts = taken != Qt::IgnoreAction;

    for (QWidget *target :
        {static_cast<QWidget *>(&window), static_cast<QWidget *>(window.lineEdit1)}) {
        dataLines.reset();
        window.statusBar()->clearMessage();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, keys);
        QCOMPARE(int(enter.proposedAction()), proposed);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), accepts);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        QCOMPARE(move.isAccepted(), accepts);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), accepts);
        if (accepts) {
            QCOMPARE(int(enter.dropAction()), taken);
            QCOMPARE(int(move.dropAction()), taken);
            QCOMPARE(int(drop.dropAction()), taken);
        }
        QCOMPARE(bool(dataLines), accepts);
        QVERIFY(window.lineEdit1->text().isEmpty());
    }
}

void TestConveniences::browseShowsThisSystemsProgramsFirst()
{
    Form1 window;
    window.show();
    answerNextFileDialog(QString());
    button(window, "pushButton2")->click();
#ifdef Q_OS_WIN
    QCOMPARE(lastFileDialogSelectedFilter(), QStringLiteral("Executable (*.exe)"));
#else
    QCOMPARE(lastFileDialogNameFilters(),
        (QStringList {QStringLiteral("Executable (*.exe)"), QStringLiteral("All files (*)")}));
    QCOMPARE(lastFileDialogSelectedFilter(), QStringLiteral("All files (*)"));
#endif
}

void TestConveniences::boldRuns_data()
{
    using Runs = QList<QPair<int, int>>;
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("column");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("several occurrences") << "slate" << 1 << Runs {{0, 5}, {6, 5}};
    QTest::newRow("in the image file") << "c.im" << 0 << Runs {{0, 4}};
    QTest::newRow("across the colon: in neither cell") << "img:slate" << 0 << Runs {};
    QTest::newRow("across the colon, other cell") << "img:slate" << 1 << Runs {};
    QTest::newRow("empty term") << "" << 1 << Runs {};
}

void TestConveniences::boldRuns()
{
    using Runs = QList<QPair<int, int>>;
    QFETCH(QString, term);
    QFETCH(int, column);
    QFETCH(Runs, runs);
    Form1 window;
    searchFor(window, term);
    const QModelIndex cell = resultModel(window)->index(
        term.isEmpty() ? 2 : 0, column); // "c.img:slate_slate" is the only row, or the last
    QVERIFY(cell.isValid());
    QCOMPARE(occurrences(cell.data().toString(), resultModel(window)->term()), runs);
    // The bold is only drawn: the cell's text and what a copy takes stay plain.
    QCOMPARE(cell.data().toString(),
        column == 0 ? QStringLiteral("c.img") : QStringLiteral("slate_slate"));
    QVERIFY(qobject_cast<HighlightDelegate *>(window.listView1->itemDelegateForIndex(cell)));
    // The term is the one of the search that filled the list, not what is typed since.
    window.lineEdit1->setText(QStringLiteral("something else"));
    QCOMPARE(resultModel(window)->term(), term);
}

void TestConveniences::boldCellsFitTheirColumns()
{
    // Bold letters are wider: a cell of nothing but matches needs more room than its plain
    // text would.
    const QString texture(16, u'w');
    writeFile(QStringLiteral("vozevoviz_1.txt"), ("a.img:" + texture + "\n").toUtf8());
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QStringLiteral("w"));
    QTextLayout drawn(texture, window.listView1->font());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    drawn.setFormats({{0, int(texture.size()), bold}});
    drawn.beginLayout();
    drawn.createLine();
    drawn.endLayout();
    const int margin = window.listView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    QVERIFY(window.listView1->header()->sectionSize(1)
        >= std::ceil(drawn.boundingRect().width()) + 2 * margin);
}

void TestConveniences::plainCellsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("at");
    for (const QString &style : {QString(), QStringLiteral("windowsvista")}) {
        for (bool selected : {false, true}) {
            for (int width : {200, 40}) {
                QTest::addRow("%s, %s, %d px",
                    style.isEmpty() ? "platform style" : qPrintable(style),
                    selected ? "selected" : "not selected", width)
                    << style << selected << width << QPoint();
            }
            // The same cell further down and right, as the rows below the first are.
            QTest::addRow("%s, %s, 200 px, at 30, 48",
                style.isEmpty() ? "platform style" : qPrintable(style),
                selected ? "selected" : "not selected")
                << style << selected << 200 << QPoint(30, 48);
        }
    }
}

// The list draws its texts itself where the style allows, from layouts it keeps; a cell
// without a match must look exactly as the style draws it, cut where it does not fit.
void TestConveniences::plainCellsLookAsTheStyleDrawsThem()
{
    QFETCH(QString, style);
    QFETCH(bool, selected);
    QFETCH(int, width);
    QFETCH(QPoint, at);
    Form1 window;
    if (!styleTheList(window, style))
        QSKIP("This system has no such style");
    searchFor(window, QString());
    const QModelIndex cell = resultModel(window)->index(2, 1);
    QCOMPARE(cell.data().toString(), QStringLiteral("slate_slate"));
    const QAbstractItemDelegate &delegate = *window.listView1->itemDelegateForIndex(cell);
    // A cell of the same size at the top left first, as the first row is drawn.
    drawnBy(delegate, cellOption(*window.listView1, width, selected), cell);
    const QStyleOptionViewItem option = cellOption(*window.listView1, width, selected, at);
    QCOMPARE(drawnBy(delegate, option, cell), drawnBy(QStyledItemDelegate(), option, cell));
}

void TestConveniences::boldCellsShowTheirWholeText_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("selected");
    for (const QString &style : {QString(), QStringLiteral("windowsvista")}) {
        for (bool selected : {false, true}) {
            QTest::addRow("%s, %s", style.isEmpty() ? "platform style" : qPrintable(style),
                selected ? "selected" : "not selected")
                << style << selected;
        }
    }
}

// Ink reaches at least as far as the plain text would: none of a bold text is lost to the
// room a style leaves for a cell's text.
void TestConveniences::boldCellsShowTheirWholeText()
{
    QFETCH(QString, style);
    QFETCH(bool, selected);
    Form1 window;
    if (!styleTheList(window, style))
        QSKIP("This system has no such style");
    searchFor(window, QStringLiteral("slate"));
    const QModelIndex cell = resultModel(window)->index(0, 1);
    QCOMPARE(cell.data().toString(), QStringLiteral("slate_slate"));
    const QStyleOptionViewItem option = cellOption(*window.listView1, 200, selected);
    const QImage bold = drawnBy(*window.listView1->itemDelegateForIndex(cell), option, cell);
    const QImage plain = drawnBy(QStyledItemDelegate(), option, cell);
    const QImage empty = drawnBy(QStyledItemDelegate(), option, QModelIndex());
    const auto inkReach = [&](const QImage &image) {
        int reach = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != empty.pixel(x, y))
                    reach = std::max(reach, x);
            }
        }
        return reach;
    };
    QVERIFY(inkReach(plain) > 0);
    QVERIFY2(inkReach(bold) >= inkReach(plain),
        qPrintable(QStringLiteral("bold ink to x=%1, plain to x=%2")
                       .arg(inkReach(bold))
                       .arg(inkReach(plain))));
}

void TestConveniences::listLooksAsTheStyleDrawsIt_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("ownColours");
    QTest::newRow("platform style") << QString() << false;
    QTest::newRow("platform style, own colours") << QString() << true;
    QTest::newRow("windows") << QStringLiteral("windows") << false;
    QTest::newRow("windowsvista") << QStringLiteral("windowsvista") << false;
}

// The whole list as the user sees it, drawn a second time from the layouts and cell images
// it keeps: pixel for pixel as the style's own drawing of every cell, the selected one too,
// in the style's colours and in others.
void TestConveniences::listLooksAsTheStyleDrawsIt()
{
    QFETCH(QString, style);
    QFETCH(bool, ownColours);
    Form1 window;
    if (!styleTheList(window, style))
        QSKIP("This system has no such style");
    showEveryRowFromTheFirst(window);
    window.listView1->setCurrentIndex(resultModel(window)->index(1, 0));
    ResultView *list = window.listView1;
    if (ownColours)
        giveColoursOfItsOwn(list);
    list->viewport()->grab();
    const QImage ours = list->viewport()->grab().toImage();
    QAbstractItemDelegate *const delegate = list->itemDelegate();
    QStyledItemDelegate stock;
    list->setItemDelegate(&stock);
    const QImage styles = list->viewport()->grab().toImage();
    list->setItemDelegate(delegate);
    QCOMPARE(ours, styles);
}

void TestConveniences::keptCellsLookAsDrawnAfresh_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change :
        {"nothing", "colours", "a narrower column", "a search", "a larger font", "a sort, End"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// The list keeps each plain cell it draws as an image of the kind it draws on, and copies
// it when the cell comes back. After a change, every cell must look as one drawn afresh.
void TestConveniences::keptCellsLookAsDrawnAfresh()
{
    QFETCH(QString, change);
    writeShortRowsAnd(QStringLiteral("z/a_long_image_file_name.img"));
    Form1 window;
    showEveryRowFromTheFirst(window);
    ResultView *list = window.listView1;
    QWidget *viewport = list->viewport();
    // Drawn on images of both kinds a window's can be.
    const auto drawn = [viewport] {
        QList<QImage> images;
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage image(viewport->size() * viewport->devicePixelRatio(), format);
            image.setDevicePixelRatio(viewport->devicePixelRatio());
            viewport->render(&image);
            images += image.convertToFormat(QImage::Format_RGB32);
        }
        return images;
    };
    drawn();
    if (change == QLatin1String("colours")) {
        giveColoursOfItsOwn(list);
    } else if (change == QLatin1String("a narrower column")) {
        list->header()->resizeSection(
            0, list->fontMetrics().horizontalAdvance(QStringLiteral("i00")));
    } else if (change == QLatin1String("a search")) {
        searchFor(window, QStringLiteral("t1"));
    } else if (change == QLatin1String("a larger font")) {
        QFont font = list->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        list->setFont(font);
    } else if (change == QLatin1String("a sort, End")) {
        clickHeader(window, 0);
        QCoreApplication::processEvents();
        QTest::keyClick(list, Qt::Key_End);
    }
    QCoreApplication::processEvents();
    const QList<QImage> kept = drawn();
    list->setItemDelegate(new HighlightDelegate(list));
    QCOMPARE(kept, drawn());
}

void TestConveniences::aSortKeepsTheCurrentRowOnItsLine_data()
{
    QTest::addColumn<QList<int>>("headerClicks");
    // The row clicked, from the top; -1 for the last row wholly in view, which a reverse
    // can leave on its line.
    QTest::addColumn<int>("clicked");
    QTest::newRow("Texture File") << QList<int> {1} << 9;
    QTest::newRow("Image File, ascending again") << QList<int> {0} << -1;
    QTest::newRow("Texture File, reversed") << QList<int> {1, 1} << 9;
    QTest::newRow("Texture File, then Image File") << QList<int> {1, 0} << 9;
}

// Sorted by image file in reverse, a row made current with the mouse; a sort then leaves
// it where it was on the screen, and Down goes on to the row below it.
void TestConveniences::aSortKeepsTheCurrentRowOnItsLine()
{
    QFETCH(QList<int>, headerClicks);
    QFETCH(int, clicked);
    // Two columns in unrelated orders, many more rows than the list shows, whatever the
    // font: a reverse keeps a row on its line only where rows stand below it.
    QByteArray index;
    for (int i = 0; i < 200; ++i)
        index += "terrain/plot_" + QByteArray::number(100 + i) + ".img:layer_"
            + QByteArray::number(100 + (i * 37) % 200) + "\n";
    writeFile(QStringLiteral("vozevoviz_1.txt"), index);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    searchFor(window, QStringLiteral("terrain"));
    clickHeader(window, 0);
    clickHeader(window, 0);
    ResultView *list = window.listView1;
    QVERIFY(ResultViewTesting::rowsInView(*list) > 10);
    const int line = clicked < 0 ? ResultViewTesting::rowsInView(*list) - 1 : clicked;
    const QModelIndex row = resultModel(window)->index(line, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QCOMPARE(list->currentIndex().row(), line);
    const QString imageFile = resultModel(window)->text(line, 0);

    for (int column : headerClicks)
        clickHeader(window, column);
    QCoreApplication::processEvents();
    const int current = list->currentIndex().row();
    QCOMPARE(resultModel(window)->text(current, 0), imageFile);
    QVERIFY(list->selectionModel()->isRowSelected(current, {}));
    QCOMPARE(current - ResultViewTesting::firstRowInView(*list), line);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), current + 1);
    const int below = list->currentIndex().row() - ResultViewTesting::firstRowInView(*list);
    QVERIFY(below >= 0 && below < ResultViewTesting::rowsInView(*list));
}

// A width the user gave a column stays through sorts that bring wider texts into view.
void TestConveniences::columnsSizedByHandKeepTheirWidth()
{
    const QString longImage = QStringLiteral("i5/") + QString(60, u'w') + QStringLiteral(".img");
    writeShortRowsAnd(longImage);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    QHeaderView *header = window.listView1->header();
    // Dragged by its right edge, as the user does.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 15, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 15, y));
    const int byHand = header->sectionSize(0);
    QVERIFY(byHand > edge + 1);
    clickHeader(window, 1);
    QCOMPARE(shownRows(window).at(0).at(0), longImage);
    QCOMPARE(header->sectionSize(0), byHand);
    clickHeader(window, 1);
    QTest::keyClick(window.listView1, Qt::Key_End);
    QCOMPARE(header->sectionSize(0), byHand);
}

// One image file of thousands of characters: the columns stay within reach, and each
// header's label where the user sees it, with the view at its left or scrolled right.
void TestConveniences::aLongTextLeavesTheHeaderInSight()
{
    writeShortRowsAnd(QStringLiteral("far/") + QString(2000, u'q') + QStringLiteral(".img"));
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    ResultView *list = window.listView1;
    QHeaderView *header = list->header();
    QCoreApplication::processEvents();
    const auto labelInSight = [&](int column) {
        const int middle
            = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        return middle >= 0 && middle < header->width();
    };
    QVERIFY(header->sectionSize(0) <= list->viewport()->width());
    QVERIFY(labelInSight(0));
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    QVERIFY(labelInSight(1));
}

void TestConveniences::cutCellsEndInAnEllipsis_data()
{
    QTest::addColumn<QString>("texture");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("width");
    const QString wide(40, u'w');
    const QString runs = QStringLiteral("slate_slate_slate_slate");
    QTest::newRow("plain") << wide << QString() << 120;
    QTest::newRow("all bold") << wide << QStringLiteral("w") << 120;
    QTest::newRow("bold runs, cut in one") << runs << QStringLiteral("slate") << 90;
    QTest::newRow("bold runs, cut between") << runs << QStringLiteral("late") << 70;
}

// A text wider than its column is cut after a whole letter and ends in "…", bold parts
// and all, so no letter is lost at the cell's edge without a mark.
void TestConveniences::cutCellsEndInAnEllipsis()
{
    QFETCH(QString, texture);
    QFETCH(QString, term);
    QFETCH(int, width);
    writeFile(QStringLiteral("vozevoviz_1.txt"), ("a.img:" + texture + "\n").toUtf8());
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, term);
    ResultView *list = window.listView1;
    list->header()->resizeSection(1, width);
    QCoreApplication::processEvents();
    const QModelIndex cell = resultModel(window)->index(0, 1);
    const auto *delegate = qobject_cast<HighlightDelegate *>(list->itemDelegateForIndex(cell));
    QVERIFY(delegate);
    const QString shown
        = HighlightDelegateTesting::shownText(*delegate, cellOption(*list, width, false), cell);
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.size() > 1 && texture.startsWith(shown.chopped(1)));

    // Drawn in the list: nothing reaches the margin at the cell's end, where the clip
    // would cut a letter.
    const QImage drawn = list->viewport()->grab().toImage();
    const QRect rect = list->visualRect(cell);
    const QRgb ground = drawn.pixel(rect.right(), rect.top());
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    int reach = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (drawn.pixel(x, y) != ground)
                reach = std::max(reach, x);
        }
    }
    QVERIFY(reach > rect.left());
    QVERIFY2(reach <= rect.right() - margin,
        qPrintable(QStringLiteral("ink to x=%1 in a cell to x=%2").arg(reach).arg(rect.right())));
}

void TestConveniences::longTipsWrapToTheScreen_data()
{
    QTest::addColumn<QString>("imageFile");
    QTest::newRow("one long word") << QString(2000, u'y');
    QTest::newRow("words") << QStringLiteral("a b ").repeated(300);
    QTest::newRow("markup") << QStringLiteral("<b>x</b>&amp;<br>") + QString(600, u'y');
    QTest::newRow("blanks") << QStringLiteral("a   b") + QString(600, u' ') + QStringLiteral("z");
}

// A cell's tip shows its text, up to its first 1,000 characters, as it stands and on lines
// that stay on the screen.
void TestConveniences::longTipsWrapToTheScreen()
{
    QFETCH(QString, imageFile);
    writeFile(QStringLiteral("vozevoviz_1.txt"), (imageFile + ":a\n").toUtf8());
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    QCOMPARE(listTipAt(window, 0, 0), imageFile.left(1000));
    const QWidget *tip = nullptr;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    QVERIFY(tip);
    const QRect screen = tip->screen()->availableGeometry();
    QVERIFY2(tip->width() <= screen.width() && tip->height() <= screen.height(),
        qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                       .arg(tip->width())
                       .arg(tip->height())
                       .arg(screen.width())
                       .arg(screen.height())));
}

// The launch failure's two lines on the bar's one: what does not fit is cut after a whole
// letter, with "…", and the bar looks as it does with that shorter message of its own.
void TestConveniences::aCutStatusMessageEndsInAnEllipsis()
{
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    window.lineEdit2->setText(QStringLiteral("/nowhere/viewer"));
    window.listView1->setCurrentIndex(resultModel(window)->index(0, 0));
    button(window, "pushButton1")->click();
    QStatusBar *bar = window.statusBar();
    const QString line = statusMessage(window).replace(u'\n', u' ');
    const auto *grip = bar->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly);
    const int roomEnd = grip && grip->isVisible() ? grip->x() : bar->width() - 12;
    const QString cut = bar->fontMetrics().elidedText(line, Qt::ElideRight, roomEnd - 6);
    QVERIFY2(cut != line, "the message fits: nothing to cut");
    QVERIFY(cut.endsWith(QChar(0x2026)));

    QWidget holder;
    holder.setFont(bar->font());
    QStatusBar reference(&holder);
    reference.setSizeGripEnabled(false);
    reference.setFont(bar->font());
    reference.resize(bar->size());
    holder.resize(bar->size());
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    reference.showMessage(cut);
    const QImage shown = bar->grab().toImage().copy(0, 0, roomEnd, bar->height());
    const QImage expected = reference.grab().toImage().copy(0, 0, roomEnd, bar->height());
    QCOMPARE(shown, expected);
}

void TestConveniences::headerLabelsStayInSight_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    // How far the list is scrolled to the right, from the start of the column.
    QTest::addColumn<int>("scrolledInto");
    QTest::newRow("Image File, very wide") << 0 << 3000 << 0;
    QTest::newRow("Image File, very wide, scrolled to its end") << 0 << 3000 << 2800;
    QTest::newRow("Image File, scrolled half out") << 0 << 300 << 200;
    QTest::newRow("Texture File, very wide, starting mid-view") << 1 << 3000 << -150;
}

// However wide a column and however far the list is scrolled, its header's label is drawn
// in the part of it in view.
void TestConveniences::headerLabelsStayInSight()
{
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(int, scrolledInto);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    searchFor(window, QString());
    ResultView *list = window.listView1;
    QHeaderView *header = list->header();
    // The other column wide as well, so that the list scrolls as far as asked.
    header->resizeSection(1 - column, 3000);
    header->resizeSection(column, width);
    QCoreApplication::processEvents();
    list->horizontalScrollBar()->setValue(header->sectionPosition(column) + scrolledInto);
    QCoreApplication::processEvents();
    const QRect inView = QRect(
        header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height())
                             .intersected(header->viewport()->rect());
    QVERIFY(
        inView.width() > header->fontMetrics().horizontalAdvance(QStringLiteral("Texture File")));
    const QImage labelled = header->viewport()->grab().toImage().copy(inView);
    resultModel(window)->setHeaderLabels(QString(), QString());
    QCoreApplication::processEvents();
    QVERIFY(header->viewport()->grab().toImage().copy(inView) != labelled);
}

QTEST_MAIN(TestConveniences)
#include "tst_conveniences.moc"
