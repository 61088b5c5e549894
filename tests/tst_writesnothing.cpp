// SPDX-License-Identifier: MIT
// The program keeps no settings: with a home and a configuration folder of their own, set
// before the application starts, every action through the real window leaves both empty.
#include "form1.h"
#include "processwide.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport.h"
#include "windowsupport.h"

#include <memory>

namespace {

// Everything below `folder`, hidden files included.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    return entries;
}

} // namespace

class TestWritesNothing : public QObject
{
    Q_OBJECT

public:
    TestWritesNothing(QString home, QString data)
        : m_home(std::move(home))
        , m_data(std::move(data))
    { }

private slots:
    void init();
    void dialogsLeaveNoFile_data();
    void dialogsLeaveNoFile();

private:
    QString m_home; // HOME, with XDG_CONFIG_HOME inside it
    QString m_data; // the current folder, with the index the window loads
};

void TestWritesNothing::init()
{
    QDir::setCurrent(m_data);
    dataLines.reset();
}

void TestWritesNothing::dialogsLeaveNoFile_data()
{
    QTest::addColumn<bool>("fileOpen"); // else the browse for the viewer
    QTest::addColumn<bool>("choose"); // else cancel
    QTest::newRow("File > Open, cancelled") << true << false;
    QTest::newRow("File > Open, a file chosen") << true << true;
    QTest::newRow("browse, cancelled") << false << false;
    QTest::newRow("browse, a file chosen") << false << true;
}

void TestWritesNothing::dialogsLeaveNoFile()
{
    QFETCH(bool, fileOpen);
    QFETCH(bool, choose);
    const QString index = m_data + QStringLiteral("/vozevoviz_1.txt");
    {
        Form1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        answerNextFileDialog(choose ? index : QString());
        if (fileOpen)
            action(window, "fileOpenAction")->trigger();
        else
            button(window, "pushButton2")->click();
        QCOMPARE(window.lineEdit2->text(), !fileOpen && choose ? index : QString());
    }
    QCOMPARE(entriesBelow(m_home), QStringList {QStringLiteral(".config")});
    QCOMPARE(entriesBelow(m_data), QStringList {QStringLiteral("vozevoviz_1.txt")});
}

int main(int argc, char *argv[])
{
    // Qt reads where its files go once, when it first needs them: set them before it starts.
    QTemporaryDir home;
    QTemporaryDir data;
    if (!home.isValid() || !data.isValid() || !QDir(home.path()).mkdir(QStringLiteral(".config")))
        qFatal("cannot make the test's folders");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    writeFile(data.path() + QStringLiteral("/vozevoviz_1.txt"), "a.img:texture\n");

    QApplication app(argc, argv);
    TestWritesNothing test(home.path(), data.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_writesnothing.moc"
