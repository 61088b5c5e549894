// SPDX-License-Identifier: MIT
// The result list against a model that checks every call the list makes of it, and its
// cells as a style draws them, without the rest of the window.
#include "highlightdelegate.h"
#include "resultview.h"
#include "searchresults.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// A table that records each call a view should never make: an index out of range, data or
// flags of an index that is invalid, of another model or out of range, a header section
// out of range, a read while the rows are being reset, a sort or a search by a column that
// does not exist.
class CheckingModel : public QAbstractTableModel
{
public:
    explicit CheckingModel(int rows) { setRowCount(rows); }

    // What the view asked that it should not have, each once.
    mutable QStringList faults;

    void setRowCount(int rows)
    {
        beginResetModel();
        m_resetting = true;
        m_rows.resize(size_t(rows));
        std::iota(m_rows.begin(), m_rows.end(), 0);
        m_resetting = false;
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (m_resetting)
            record(QStringLiteral("index during a reset"));
        if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= 2) {
            record(QStringLiteral("index of row %1, column %2").arg(row).arg(column));
            return {};
        }
        return createIndex(row, column);
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!check(index, "data"))
            return {};
        if (role != Qt::DisplayRole)
            return {};
        return text(index.row(), index.column());
    }
    QString text(int row, int column) const
    {
        return QStringLiteral("%1 W%2")
            .arg(column == 0 ? "image" : "texture")
            .arg(m_rows[size_t(row)]);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return check(index, "flags") ? QAbstractTableModel::flags(index) : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && (section < 0 || section >= 2))
            record(QStringLiteral("header section %1").arg(section));
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= 2) {
            record(QStringLiteral("sort by column %1").arg(column));
            return;
        }
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> rowOfLine(m_rows.size());
        std::sort(m_rows.begin(), m_rows.end());
        if (order == Qt::DescendingOrder)
            std::reverse(m_rows.begin(), m_rows.end());
        for (size_t row = 0; row < m_rows.size(); ++row)
            rowOfLine[size_t(m_rows[row])] = int(row);
        QModelIndexList after;
        for (const QModelIndex &index : before)
            after.append(this->index(rowOfLine[size_t(index.row())], index.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

protected:
    void record(const QString &fault) const
    {
        if (!faults.contains(fault))
            faults.append(fault);
    }

private:
    bool check(const QModelIndex &index, const char *asked) const
    {
        if (m_resetting)
            record(QStringLiteral("%1 during a reset").arg(asked));
        const bool valid = index.isValid() && index.model() == this && index.row() >= 0
            && index.row() < rowCount() && index.column() >= 0 && index.column() < 2;
        if (!valid)
            record(QStringLiteral("%1 of row %2, column %3")
                       .arg(asked)
                       .arg(index.row())
                       .arg(index.column()));
        return valid;
    }
    std::vector<int> m_rows;
    bool m_resetting = false;
};

// The same, as the results of a search for "W", which the list asks for the rows that
// start with what is typed.
class CheckingResults : public CheckingModel, public SearchResults
{
public:
    using CheckingModel::CheckingModel;

    QString term() const override { return QStringLiteral("W"); }
    int findRowStartingWith(int column, const QString &prefix, int from) const override
    {
        if (column < 0 || column >= 2 || from < 0 || from > rowCount() || prefix.isEmpty())
            record(QStringLiteral("search of \"%1\" in column %2 from row %3")
                       .arg(prefix)
                       .arg(column)
                       .arg(from));
        for (int step = 0; step < rowCount(); ++step) {
            const int row = (std::clamp(from, 0, rowCount()) + step) % rowCount();
            if (text(row, std::clamp(column, 0, 1)).startsWith(prefix, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    }
};

// A style that draws a selected cell's text in the plain text colour, over a pale
// selection, whatever its name.
class PaleSelectionStyle : public QProxyStyle
{
public:
    PaleSelectionStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        const auto *cell = qstyleoption_cast<const QStyleOptionViewItem *>(option);
        if (element != CE_ItemViewItem || !cell || !(cell->state & State_Selected)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionViewItem pale = *cell;
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            const auto colorGroup = QPalette::ColorGroup(group);
            pale.palette.setColor(colorGroup, QPalette::HighlightedText,
                pale.palette.color(colorGroup, QPalette::Text));
        }
        QProxyStyle::drawControl(element, &pale, painter, widget);
    }
};

// Pixels of `image` within `rect` that are clearly more red than green, and the reverse.
QPair<int, int> redAndGreenPixels(const QImage &image, const QRect &rect)
{
    int red = 0;
    int green = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel) - qGreen(pixel) > 60;
            green += qGreen(pixel) - qRed(pixel) > 60;
        }
    }
    return {red, green};
}

} // namespace

class TestResultView : public QObject
{
    Q_OBJECT

private slots:
    void asksOnlyForWhatTheModelHolds_data();
    void asksOnlyForWhatTheModelHolds();
    void selectedTextInTheColourTheStyleDraws_data();
    void selectedTextInTheColourTheStyleDraws();
};

void TestResultView::asksOnlyForWhatTheModelHolds_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowsAfterReset");
    QTest::addColumn<bool>("searchResults");

    QTest::newRow("empty") << 0 << 0 << true;
    QTest::newRow("one row") << 1 << 1 << true;
    QTest::newRow("a screenful and more") << 200 << 200 << true;
    QTest::newRow("many rows, then few") << 200 << 3 << true;
    QTest::newRow("many rows, then none") << 200 << 0 << true;
    QTest::newRow("none, then many") << 0 << 200 << true;
    QTest::newRow("any model, many rows, then few") << 200 << 3 << false;
    QTest::newRow("any model, none, then many") << 0 << 200 << false;
}

// Painting, keys, sorting, typing and a reset to another number of rows: the view asks
// for no row, column or section the model does not hold, and reads nothing mid-reset.
void TestResultView::asksOnlyForWhatTheModelHolds()
{
    QFETCH(int, rows);
    QFETCH(int, rowsAfterReset);
    QFETCH(bool, searchResults);
    const std::unique_ptr<CheckingModel> checking(
        searchResults ? new CheckingResults(rows) : new CheckingModel(rows));
    CheckingModel &model = *checking;
    ResultView view;
    view.setItemDelegate(new HighlightDelegate(&view));
    view.setModel(&model);
    view.resize(350, 370);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.sortByColumn(0, Qt::AscendingOrder);
    view.setFocus();
    for (const int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_PageDown,
             Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
        QTest::keyClick(&view, Qt::Key(key));
        view.viewport()->grab();
    }
    QTest::keyClicks(&view, QStringLiteral("ii"));
    view.sortByColumn(1, Qt::DescendingOrder);
    view.viewport()->grab();
    QTest::keyClick(&view, Qt::Key_End);
    model.setRowCount(rowsAfterReset);
    view.viewport()->grab();
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Up);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->grab();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.viewport()->rect().center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    view.header()->resizeSection(0, 30);
    view.viewport()->grab();
    QVERIFY2(model.faults.isEmpty(), qPrintable(model.faults.join(u'\n')));
}

void TestResultView::selectedTextInTheColourTheStyleDraws_data()
{
    QTest::addColumn<bool>("pale");
    QTest::addColumn<bool>("drawnInPlainColour");

    QTest::newRow("a selection in the highlight colour") << false << false;
    QTest::newRow("a pale selection") << true << true;
}

// A selected cell's text, bold parts and all, is in the colour the style draws such a
// text in: the highlighted text colour, or the plain one over a pale selection.
void TestResultView::selectedTextInTheColourTheStyleDraws()
{
    QFETCH(bool, pale);
    QFETCH(bool, drawnInPlainColour);
    const std::unique_ptr<QStyle> style(pale ? static_cast<QStyle *>(new PaleSelectionStyle)
                                             : QStyleFactory::create(QStringLiteral("Fusion")));
    CheckingResults model(3);
    ResultView view;
    view.setStyle(style.get());
    QPalette palette = view.palette();
    palette.setColor(QPalette::Text, QColor(200, 0, 0));
    palette.setColor(QPalette::HighlightedText, QColor(0, 200, 0));
    palette.setColor(QPalette::Highlight, QColor(225, 225, 240));
    palette.setColor(QPalette::Base, Qt::white);
    view.setPalette(palette);
    QFont font = view.font();
    font.setPixelSize(20);
    view.setFont(font);
    view.setItemDelegate(new HighlightDelegate(&view));
    view.setModel(&model);
    view.resize(350, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    const QModelIndex cell = model.index(1, 1);
    view.setCurrentIndex(cell);
    view.selectionModel()->select(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage drawn = view.viewport()->grab().toImage();
    const QRect rect = view.visualRect(cell);
    const auto [red, green] = redAndGreenPixels(drawn,
        QRect(rect.topLeft() * drawn.devicePixelRatio(), rect.size() * drawn.devicePixelRatio()));
    QVERIFY2(drawnInPlainColour ? red > 10 && green == 0 : green > 10 && red == 0,
        qPrintable(QStringLiteral("%1 red, %2 green pixels").arg(red).arg(green)));
    QVERIFY2(model.faults.isEmpty(), qPrintable(model.faults.join(u'\n')));
}

QTEST_MAIN(TestResultView)
#include "tst_resultview.moc"
