// SPDX-License-Identifier: MIT
// The main window as built: widgets, texts, actions, menus, and what each trigger reaches.
#include "form1.h"
#include "resultmodel.h"
#include "resultview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "testsupport.h"
#include "windowsupport.h"

namespace {

// Records which slots the triggers reach; the searches still run for real.
class RecordingForm : public Form1
{
public:
    // Slots reached, in order. triggers() compares the whole list, so a trigger that reaches its
    // slot twice, or a second slot as well, fails too.
    QStringList calls;

    // Form1's own opens a file dialog, which would wait for an answer, so the call is only
    // recorded.
    void fileOpen() override { calls += QStringLiteral("fileOpen"); }
    void editFind() override
    {
        calls += QStringLiteral("editFind");
        Form1::editFind();
    }
    // Not passed on to Form1, so neither the launch button nor the double-click sets off what the
    // real slot does.
    void pushButton1_clicked() override { calls += QStringLiteral("pushButton1_clicked"); }
    void pushButton2_clicked() override { calls += QStringLiteral("pushButton2_clicked"); }
};

} // namespace

// Each test builds a window of its own; what they share is the current folder. initTestCase() runs
// before the first of them and points it at a folder with an index file that a new window loads,
// and cleanupTestCase() runs after the last and puts it back.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void widgets_data();
    void widgets();
    void focusFollowsCreationOrder();
    void creditLabel();
    void actions_data();
    void actions();
    void menus();
    void sizeRules();
    void triggers_data();
    void triggers();
    void exitEndsTheEventLoopWithZero();

private:
    // The temporary folder is deleted with this object, after cleanupTestCase() has made another
    // folder current; some systems refuse to delete a process's current folder.
    QTemporaryDir m_folder;
    QString m_previousFolder;
};

void TestWindow::initTestCase()
{
    // Rows to double-click on come from the start-up load.
    writeFile(m_folder.filePath(QStringLiteral("vozevoviz_1.txt")), "b.img:tex_b\na.img:tex_a\n");
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
}

void TestWindow::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

// The name is the objectName that widgets() looks up, and the geometry counts from the central
// widget's corner. The text is compared for buttons and labels only, and "*" leaves it out.
void TestWindow::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessibleName");

    // Where each widget stands, what it says, and what a screen reader calls it.
    QTest::newRow("pushButton1") << "pushButton1" << QRect(270, 430, 90, 20) << "Launch SparkIV"
                                 << "Launch SparkIV";
    QTest::newRow("pushButton2") << "pushButton2" << QRect(240, 430, 20, 20) << "..."
                                 << "Choose SparkIV";
    QTest::newRow("textLabel1") << "textLabel1" << QRect(11, 409, 100, 21) << "Location of SparkIV"
                                << "";
    QTest::newRow("listView1") << "listView1" << QRect(10, 40, 350, 370) << ""
                               << "Results";
    QTest::newRow("lineEdit2") << "lineEdit2" << QRect(10, 430, 220, 21) << ""
                               << "Location of SparkIV";
    // The text of this label is left to creditLabel().
    QTest::newRow("textLabel1_2") << "textLabel1_2" << QRect(230, 10, 130, 27) << "*"
                                  << "";
    QTest::newRow("pushButton3") << "pushButton3" << QRect(180, 10, 41, 21) << "Find"
                                 << "Find";
    QTest::newRow("lineEdit1") << "lineEdit1" << QRect(10, 10, 160, 20) << ""
                               << "Search";
}

void TestWindow::widgets()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, accessibleName);

    Form1 window;
    // Direct children only: a widget moved into a nested container would not be found, and its
    // geometry would then count from another corner.
    auto *widget = window.centralWidget()->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->accessibleName(), accessibleName);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
    if (auto *label = qobject_cast<QLabel *>(widget); label && text != "*")
        QCOMPARE(label->text(), text);
}

void TestWindow::focusFollowsCreationOrder()
{
    Form1 window;
    window.show();
    // Without an active window focusWidget() can be null, and the loop below dereferences it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button(window, "pushButton1")->setFocus();
    QStringList chain;
    // The name is noted before Tab is pressed, so the six entries start with pushButton1, and
    // where the sixth Tab leads is not checked.
    for (int i = 0; i < 6; ++i) {
        chain += QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(chain,
        (QStringList {
            "pushButton1", "pushButton2", "listView1", "lineEdit2", "pushButton3", "lineEdit1"}));
}

void TestWindow::creditLabel()
{
    Form1 window;
    QCOMPARE(label(window, "textLabel1_2")->textFormat(), Qt::RichText);
    QTextDocument document;
    document.setHtml(label(window, "textLabel1_2")->text());
    QCOMPARE(document.blockCount(), 1);
    const QTextBlock block = document.firstBlock();
    QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // A line break inside a paragraph comes out as U+2028 in the block's text, so name and address
    // are two lines of one block.
    const QStringList lines = block.text().split(QChar::LineSeparator);
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines[0].isEmpty());
    QVERIFY(lines[1].contains(QStringLiteral("example.org")));
    // The address is one size step smaller than the name.
    const QTextCursor nameCursor(document.find(lines[0]));
    const QTextCursor addressCursor(document.find(lines[1]));
    // The size can be recorded in two ways. fontPointSize() is 0 where no point size is set, so
    // with a relative size both sides are 0 and the comparison is false; FontSizeAdjustment then
    // holds the step, -1 for one smaller.
    QVERIFY(addressCursor.charFormat().fontPointSize() < nameCursor.charFormat().fontPointSize()
        || addressCursor.charFormat().property(QTextFormat::FontSizeAdjustment).toInt() == -1);
}

void TestWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iconText");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("Open") << "fileOpenAction"
                          << "&Open..."
                          << "Open" << QKeySequence(Qt::CTRL | Qt::Key_O);
    // Qt derives iconText from the text by dropping the ellipsis and the "&", as from "&Open..."
    // to "Open". Here the "&" stays, so the icon text has to have been set explicitly. The empty
    // QKeySequence stands for no shortcut.
    QTest::newRow("Exit") << "fileExitAction"
                          << "E&xit"
                          << "E&xit" << QKeySequence();
    QTest::newRow("Find") << "editFindAction"
                          << "&Find..."
                          << "Find" << QKeySequence(Qt::CTRL | Qt::Key_F);
}

void TestWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, iconText);
    QFETCH(QKeySequence, shortcut);

    Form1 window;
    auto *action = window.findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(action);
    QCOMPARE(action->parent(), &window);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->iconText(), iconText);
    QCOMPARE(action->shortcut(), shortcut);
}

void TestWindow::menus()
{
    Form1 window;
    QCOMPARE(window.menuBar()->objectName(), QStringLiteral("MenuBar"));
    const QList<QAction *> titles = window.menuBar()->actions();
    // QCOMPARE leaves the slot on failure, so the indexing below runs only when there are two
    // titles.
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0]->text(), QStringLiteral("&File"));
    QCOMPARE(titles[1]->text(), QStringLiteral("&Edit"));
    for (const QAction *title : titles) {
        QVERIFY(title->menu());
        QCOMPARE(title->menu()->parent(), &window);
        QVERIFY(title->menu()->objectName().isEmpty());
    }

    const QList<QAction *> file = titles[0]->menu()->actions();
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0], action(window, "fileOpenAction"));
    QVERIFY(file[1]->isSeparator());
    QCOMPARE(file[2], action(window, "fileExitAction"));
    QCOMPARE(titles[1]->menu()->actions(), QList<QAction *> {action(window, "editFindAction")});
    QVERIFY(action(window, "fileExitAction")->icon().isNull());
}

void TestWindow::sizeRules()
{
    Form1 window;
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Oxbrook"));
    QVERIFY(window.windowIconText().isNull());
    QCOMPARE(window.maximumSize(), QSize(370, 505));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One pixel narrower than the maximum: the window can widen by 1 and not grow in height, so a
    // resize to 600 by 600 ends at 370 by 505.
    QCOMPARE(window.size(), QSize(369, 505));
    window.resize(600, 600);
    QCOMPARE(window.size(), QSize(370, 505));
    // No minimum size holds the window at its first size.
    window.resize(200, 200);
    QCOMPARE(window.size(), QSize(200, 200));
}

void TestWindow::triggers_data()
{
    // The trigger is a key for the chain of conditions in triggers(). A key with no branch there
    // sets nothing off and fails, since calls stays empty.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("slot");

    QTest::newRow("Return in the search field") << "return"
                                                << "editFind";
    QTest::newRow("Find button") << "findButton"
                                 << "editFind";
    QTest::newRow("Edit > Find") << "findMenu"
                                 << "editFind";
    QTest::newRow("Ctrl+F") << "ctrlF"
                            << "editFind";
    QTest::newRow("File > Open...") << "openMenu"
                                    << "fileOpen";
    QTest::newRow("Ctrl+O") << "ctrlO"
                            << "fileOpen";
    QTest::newRow("Launch button") << "launchButton"
                                   << "pushButton1_clicked";
    QTest::newRow("double-click in the list") << "doubleClick"
                                              << "pushButton1_clicked";
    QTest::newRow("... button") << "browseButton"
                                << "pushButton2_clicked";
}

void TestWindow::triggers()
{
    QFETCH(QString, trigger);
    QFETCH(QString, slot);

    RecordingForm window;
    window.show();
    // Qt matches the actions' shortcuts only while their window is active, so Ctrl+F and Ctrl+O
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (trigger == "return") {
        QTest::keyClick(window.lineEdit1, Qt::Key_Return);
    } else if (trigger == "findButton") {
        QTest::mouseClick(button(window, "pushButton3"), Qt::LeftButton);
    } else if (trigger == "findMenu") {
        menu(window, "&Edit")->actions().first()->trigger();
    } else if (trigger == "ctrlF") {
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    } else if (trigger == "openMenu") {
        menu(window, "&File")->actions().first()->trigger();
    } else if (trigger == "ctrlO") {
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    } else if (trigger == "launchButton") {
        QTest::mouseClick(button(window, "pushButton1"), Qt::LeftButton);
    } else if (trigger == "browseButton") {
        QTest::mouseClick(button(window, "pushButton2"), Qt::LeftButton);
    } else if (trigger == "doubleClick") {
        // The qualified call goes round the override and is not recorded. It fills the list with
        // the two lines written by initTestCase(), so that there is a second row to click.
        window.Form1::editFind();
        QCOMPARE(resultModel(window)->rowCount(), 2);
        window.calls.clear();
        // visualRect() works in viewport coordinates, so the events go to the viewport and not to
        // the view.
        QWidget *viewport = window.listView1->viewport();
        const QPoint row = window.listView1->visualRect(resultModel(window)->index(1, 0)).center();
        // A real double-click: the view only accepts it on the row it saw pressed.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
        QCOMPARE(window.listView1->currentIndex().row(), 1);
    }
    QCOMPARE(window.calls, QStringList {slot});
}

void TestWindow::exitEndsTheEventLoopWithZero()
{
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Closing the last window ends the loop through this connection: quit() makes exec() return 0.
    connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    bool exitChosen = false;
    // The zero delay holds the trigger back until exec() is running; a quit() before that would
    // have no effect, and exec() would then go on waiting.
    QTimer::singleShot(0, &window, [&] {
        exitChosen = true;
        menu(window, "&File")->actions().last()->trigger();
    });
    // If Exit does not end the loop, this does so after 5 seconds with 99, so the comparison fails
    // instead of the test hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(exitChosen);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
