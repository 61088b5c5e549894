// SPDX-License-Identifier: MIT
#include "form1.h"

#include "collation.h"
#include "eventhook.h"
#include "highlightdelegate.h"
#include "resultmodel.h"
#include "resultview.h"
#include "startupload.h"
#include "statusmessageelider.h"
#include "textfit.h"
#include "windowpictures.h"
#include "workerpool.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

#include <functional>
#include <future>
#include <limits>
#include <new>

namespace {

QString tr1(const char *text)
{
    return QCoreApplication::translate("Form1", text);
}

// A widget of the central area, named `name`, at its fixed place.
template<typename Widget> Widget *placed(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *const widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

Form1::Form1(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_startUpLoad(StartUpLoad::takeOver())
    , m_pool(m_startUpLoad ? m_startUpLoad->pool() : std::make_shared<WorkerPool>())
{
    // Reading the language's order takes a while, and only the load needs it: it is read
    // beside the making of the widgets, which the user waits for as well. A load begun with
    // the process reads its own.
    std::future<std::unique_ptr<Collation>> collation;
    if (!m_startUpLoad)
        collation
            = std::async(std::launch::async, [] { return std::make_unique<Collation>(QLocale()); });
    // Every later message finds the status bar in place.
    statusBar();
    decodePictures();
    setObjectName(QStringLiteral("Form1"));
    setMaximumSize(370, 505);
    setWindowIcon(windowIconPixmap);

    createWidgets();
    createActions();
    createMenus();
    languageChange();

    // The central area keeps its widgets' height and, below the lowest, the margin above the
    // highest; the bars share the rest and fit their texts to it, so no font covers a widget.
    QRect widgets;
    for (const QWidget *widget :
        centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        widgets |= widget->geometry();
    const int barsHeight = maximumHeight() - (widgets.bottom() + 1 + widgets.top());
    menuBar()->setFixedHeight(barsHeight / 2);
    statusBar()->setFixedHeight(barsHeight - barsHeight / 2);
    new TextFitter(menuBar(), {menuBar()});
    new TextFitter(statusBar(), {statusBar()});

    const QSize hint = minimumSizeHint();
    resize(qMax(369, hint.width()), qMax(505, hint.height()));

    createConnections();
    createConveniences();
    if (collation.valid())
        m_collation = collation.get();
    loadDefaultData();
}

Form1::~Form1() = default;

void Form1::decodePictures()
{
    // Stored decoded, so no picture format's decoder is looked for while the user waits (the
    // toolkit's menu bar still reads its extension button's picture through them).
    windowIconPixmap = QPixmap::fromImage(decodeEmbeddedImage(windowIconRecord));
    openIconPixmap = QPixmap::fromImage(decodeEmbeddedImage(openIconRecord));
    findIconPixmap = QPixmap::fromImage(decodeEmbeddedImage(findIconRecord));
}

void Form1::createWidgets()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("qt_central_widget"));
    setCentralWidget(central);

    pushButton1 = placed<QPushButton>(central, "pushButton1", QRect(270, 430, 90, 20));
    pushButton2 = placed<QPushButton>(central, "pushButton2", QRect(240, 430, 20, 20));
    textLabel1 = placed<QLabel>(central, "textLabel1", QRect(11, 409, 100, 21));

    listView1 = placed<ResultView>(central, "listView1", QRect(10, 40, 350, 370));
    m_resultModel = new ResultModel(*m_pool, listView1);
    listView1->setModel(m_resultModel);
    // A list is shown ascending by its first column until a header is clicked.
    listView1->sortByColumn(0, Qt::AscendingOrder);

    lineEdit2 = placed<QLineEdit>(central, "lineEdit2", QRect(10, 430, 220, 21));
    lineEdit2->setFrame(true);
    textLabel1_2 = placed<QLabel>(central, "textLabel1_2", QRect(230, 10, 130, 27));
    textLabel1_2->setTextFormat(Qt::RichText);
    pushButton3 = placed<QPushButton>(central, "pushButton3", QRect(180, 10, 41, 21));
    lineEdit1 = placed<QLineEdit>(central, "lineEdit1", QRect(10, 10, 160, 20));
    lineEdit1->setFrame(true);
}

void Form1::createActions()
{
    fileOpenAction = new QAction(this);
    fileOpenAction->setObjectName(QStringLiteral("fileOpenAction"));
    fileOpenAction->setIcon(QIcon(openIconPixmap));

    fileExitAction = new QAction(this);
    fileExitAction->setObjectName(QStringLiteral("fileExitAction"));

    editFindAction = new QAction(this);
    editFindAction->setObjectName(QStringLiteral("editFindAction"));
    editFindAction->setIcon(QIcon(findIconPixmap));
}

void Form1::createMenus()
{
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    setMenuBar(MenuBar);

    fileMenu = new QMenu(this);
    fileMenu->addAction(fileOpenAction);
    fileMenu->addSeparator();
    fileMenu->addAction(fileExitAction);
    MenuBar->addMenu(fileMenu);

    editMenu = new QMenu(this);
    editMenu->addAction(editFindAction);
    MenuBar->addMenu(editMenu);
}

void Form1::languageChange()
{
    setWindowTitle(tr1("Oxbrook"));
    setWindowIconText(QString());
    pushButton1->setText(tr1("Launch SparkIV"));
    pushButton2->setText(tr1("..."));
    textLabel1->setText(tr1("Location of SparkIV"));
    m_resultModel->setHeaderLabels(tr1("Image File"), tr1("Texture File"));
    textLabel1_2->setText(tr1("<p align=\"center\">Oxbrook Project<br>"
                              "<font size=\"-1\">oxbrook.example.org</font></p>"));
    pushButton3->setText(tr1("Find"));

    // Qt 6 has one text per action: the menu text, with the plain text as icon text and tip.
    fileOpenAction->setIconText(tr1("Open"));
    fileOpenAction->setText(tr1("&Open..."));
    fileOpenAction->setToolTip(tr1("Open"));
    fileOpenAction->setShortcut(QKeySequence(tr1("Ctrl+O")));
    fileExitAction->setIconText(tr1("E&xit"));
    fileExitAction->setText(tr1("E&xit"));
    fileExitAction->setToolTip(tr1("Exit"));
    fileExitAction->setShortcut(QKeySequence());
    editFindAction->setIconText(tr1("Find"));
    editFindAction->setText(tr1("&Find..."));
    editFindAction->setToolTip(tr1("Find"));
    editFindAction->setShortcut(QKeySequence(tr1("Ctrl+F")));

    if (fileMenu)
        fileMenu->menuAction()->setText(tr1("&File"));
    if (editMenu)
        editMenu->menuAction()->setText(tr1("&Edit"));

    // Names a screen reader reads out.
    lineEdit1->setAccessibleName(tr1("Search"));
    lineEdit2->setAccessibleName(tr1("Location of SparkIV"));
    listView1->setAccessibleName(tr1("Results"));
    pushButton1->setAccessibleName(tr1("Launch SparkIV"));
    pushButton2->setAccessibleName(tr1("Choose SparkIV"));
    pushButton3->setAccessibleName(tr1("Find"));
}

void Form1::createConnections()
{
    connect(fileOpenAction, &QAction::triggered, this, &Form1::fileOpen);
    connect(editFindAction, &QAction::triggered, this, &Form1::editFind);
    connect(lineEdit1, &QLineEdit::returnPressed, this, &Form1::lineEdit1_returnPressed);
    connect(pushButton1, &QPushButton::clicked, this, &Form1::pushButton1_clicked);
    connect(pushButton3, &QPushButton::clicked, this, &Form1::pushButton3_clicked);
    connect(pushButton2, &QPushButton::clicked, this, &Form1::pushButton2_clicked);
    connect(listView1, &ResultView::doubleClicked, this, &Form1::listView1_doubleClicked);
    connect(fileExitAction, &QAction::triggered, this, &QWidget::close);
}

void Form1::lineEdit1_returnPressed()
{
    editFind();
}

void Form1::pushButton3_clicked()
{
    editFind();
}

void Form1::listView1_doubleClicked(const QModelIndex &)
{
    pushButton1_clicked();
}

namespace {

// The one local file that `data` carries, or a null string.
QString droppedFile(const QMimeData *data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

// A file is only ever taken as a copy or a link, whatever the source proposes: a source
// told that it was moved deletes it. One that offers neither is refused.
bool takeAsCopy(QDropEvent *drop)
{
    const Qt::DropActions offered = drop->possibleActions();
    if (offered.testFlag(Qt::CopyAction))
        drop->setDropAction(Qt::CopyAction);
    else if (offered.testFlag(Qt::LinkAction))
        drop->setDropAction(Qt::LinkAction);
    else
        drop->setDropAction(Qt::IgnoreAction);
    drop->setAccepted(drop->dropAction() != Qt::IgnoreAction);
    return drop->isAccepted();
}

// Drags of one file over `target` are answered here, not by the widget (a field would take
// its path as text, and as a move); a drop hands the file to `open`.
void openDroppedIndex(QObject *target, const std::function<void(const QString &)> &open)
{
    new EventHook(target, [open](QEvent *event) {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        if (takeAsCopy(drop) && type == QEvent::Drop)
            open(path);
        return true;
    });
}

// Presses of one of `keys` on `target` go to `take`, which tells whether it took the key;
// a key it does not take goes on to the target.
void onKeys(QObject *target, const QList<int> &keys, const std::function<bool()> &take)
{
    new EventHook(target, [keys, take](QEvent *event) {
        return event->type() == QEvent::KeyPress
            && keys.contains(static_cast<QKeyEvent *>(event)->key()) && take();
    });
}

} // namespace

void Form1::createConveniences()
{
    fitTexts();
    createFieldConveniences();
    createListConveniences();
    openDroppedIndexes();
}

void Form1::fitTexts()
{
    new TextFitter(centralWidget(),
        {pushButton1, pushButton2, textLabel1, listView1, lineEdit2, textLabel1_2, pushButton3,
            lineEdit1});
    // The whole message, also where the bar cuts it with "…" (the launch failure's second
    // line).
    new StatusMessageElider(statusBar());
    connect(statusBar(), &QStatusBar::messageChanged, statusBar(), &QWidget::setToolTip);
}

void Form1::createFieldConveniences()
{
    // Both fields take a pasted text whole, where Qt would cut it at 32767 characters.
    for (QLineEdit *field : {lineEdit1, lineEdit2})
        field->setMaxLength(std::numeric_limits<int>::max());
    // Typing can start at once; Down or Page Down goes on into the list.
    lineEdit1->setFocus();
    onKeys(lineEdit1, {Qt::Key_Down, Qt::Key_PageDown}, [this] {
        if (m_resultModel->rowCount() == 0)
            return false;
        listView1->setFocus(Qt::TabFocusReason);
        listView1->setCurrentIndex(m_resultModel->index(0, 0));
        return true;
    });
}

void Form1::createListConveniences()
{
    listView1->setItemDelegate(new HighlightDelegate(listView1));
    // Return or Enter on a row does what a double-click does.
    onKeys(listView1, {Qt::Key_Return, Qt::Key_Enter}, [this] {
        if (!listView1->currentIndex().isValid())
            return false;
        listView1_doubleClicked(listView1->currentIndex());
        return true;
    });
    auto *copy = new QAction(listView1);
    copy->setObjectName(QStringLiteral("copyImageFileAction"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    listView1->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { copyCell(0); });
    listView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView1, &QWidget::customContextMenuRequested, this, &Form1::showRowMenu);
}

void Form1::openDroppedIndexes()
{
    // One local file dropped anywhere on the window is opened as File > Open opens it.
    setAcceptDrops(true);
    for (QObject *target : {static_cast<QObject *>(this), static_cast<QObject *>(lineEdit1),
             static_cast<QObject *>(lineEdit2)})
        openDroppedIndex(target, [this](const QString &path) { openIndex(path); });
}

void Form1::showRowMenu(const QPoint &at)
{
    const QModelIndex row = listView1->indexAt(at);
    if (!row.isValid())
        return;
    listView1->setCurrentIndex(row);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowMenu"));
    connect(
        menu.addAction(tr1("Copy Image File")), &QAction::triggered, this, [this] { copyCell(0); });
    connect(menu.addAction(tr1("Copy Texture File")), &QAction::triggered, this,
        [this] { copyCell(1); });
    connect(menu.addAction(tr1("Launch SparkIV")), &QAction::triggered, this,
        [this] { listView1_doubleClicked(listView1->currentIndex()); });
    menu.exec(listView1->viewport()->mapToGlobal(at));
}

void Form1::copyCell(int column)
{
    // X11 hands 200 MB to another program in under a second, while the text is held as
    // UTF-16 here and once more as UTF-8 for each program that pastes it. Far longer
    // texts take all memory and arrive empty, so they are not copied at all.
    constexpr qsizetype LongestCopyUnits = qsizetype(256) << 20;
    const QString tooLong = QStringLiteral("Not copied: the text is too long for the clipboard");

    const QModelIndex current = listView1->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // Measured in the index, before anything is converted.
    if (m_resultModel->textUnits(row, column) > LongestCopyUnits) {
        statusBar()->showMessage(tooLong);
        return;
    }
    QString text;
    try {
        text = m_resultModel->text(row, column);
    } catch (const std::bad_alloc &) {
        statusBar()->showMessage(tooLong);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}
