// SPDX-License-Identifier: MIT
// An index on Windows: without a byte-order mark its text is in the ANSI code page, and
// File > Open takes paths with drive letters and backslashes.
#include "form1.h"
#include "indexreader.h"
#include "processwide.h"
#include "resultmodel.h"

#include "coresupport.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <memory>

namespace {

QStringList shownImageFiles(const Form1 &window)
{
    QStringList files;
    const ResultModel *model = resultModel(window);
    for (int row = 0; row < model->rowCount(); ++row)
        files << model->text(row, 0);
    return files;
}

} // namespace

class TestWindowsIndex : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ansiCodePage_data();
    void ansiCodePage();
    void ansiCodePageAcrossReadPieces();
    void fileOpenPaths_data();
    void fileOpenPaths();
    void devicesAreNotRead_data();
    void devicesAreNotRead();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_folderPath;
    QString m_previousFolder;
};

void TestWindowsIndex::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_folderPath = QFileInfo(m_folder->path()).canonicalFilePath();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folderPath);
    dataLines.reset();
}

void TestWindowsIndex::cleanup()
{
    QDir::setCurrent(m_previousFolder);
    m_folder.reset();
}

void TestWindowsIndex::ansiCodePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("euro sign") << QByteArray("price\x80.img:coin\n")
                               << QStringList {QStringLiteral("price\u20ac.img:coin")};
    QTest::newRow("Latin-1 letters")
        << QByteArray("caf\xe9/\xc4pfel.img:gr\xfcn\n")
        << QStringList {QStringLiteral("caf\u00e9/\u00c4pfel.img:gr\u00fcn")};
    QTest::newRow("typographic quotes and dashes")
        << QByteArray("\x93quoted\x94 \x96 \x85.img\n")
        << QStringList {QStringLiteral("\u201cquoted\u201d \u2013 \u2026.img")};
    // Text made only of ASCII reads the same in every ANSI code page, and is taken as it is.
    QTest::newRow("ASCII only, controls included") << QByteArray(
        "plain\x01\x7f.img:x\\y\n") << QStringList {QStringLiteral("plain\u0001\u007f.img:x\\y")};
    // UTF-8 without a mark is not recognised: each byte is a character of the code page.
    QTest::newRow("UTF-8 bytes without a mark") << QByteArray(
        "\xe2\x82\xac.img\n") << QStringList {QStringLiteral("\u00e2\u201a\u00ac.img")};
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbf\xe2\x82\xac.img\n")
                                         << QStringList {QStringLiteral("\u20ac.img")};
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe\xac\x20.\0i\0m\0g\0\n\0", 14)
                                          << QStringList {QStringLiteral("\u20ac.img")};
}

void TestWindowsIndex::ansiCodePage()
{
    // The cases are written for the code page of western Windows, Wine's default.
    if (GetACP() != 1252)
        QSKIP("the ANSI code page is not 1252");
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    const IndexReadResult read = readIndexBytes(bytes);
    QVERIFY(read.ok());
    QCOMPARE(storeLines(*read.lines), lines);

    // The same through the window: loaded at start, found by a typed euro sign or letter.
    writeFile(QStringLiteral("vozevoviz_1.txt"), bytes);
    Form1 window;
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Loaded vozevoviz_1.txt"));
    const QString term = lines.first().left(lines.first().indexOf(u'.') + 1);
    window.lineEdit1->setText(term);
    window.editFind();
    QCOMPARE(shownImageFiles(window), QStringList {lines.first().section(u':', 0, 0)});
}

void TestWindowsIndex::ansiCodePageAcrossReadPieces()
{
    if (GetACP() != 1252)
        QSKIP("the ANSI code page is not 1252");
    // Several read pieces' worth of lines, none ASCII only, of lengths that put the piece
    // boundaries everywhere within a line.
    QByteArray bytes;
    qsizetype lines = 0;
    for (int length = 0; bytes.size() < 5 * (1 << 20); length = (length + 7) % 4093, ++lines)
        bytes += QByteArray(length, 'a') + "\x80:\xe9\r\n";

    const IndexReadResult read = readIndexFile(writeFile(QStringLiteral("big.txt"), bytes));
    QVERIFY(read.ok());
    QCOMPARE(read.lines->size(), lines);
    for (qsizetype i = 0; i < read.lines->size(); ++i) {
        const QString line = lineText(*read.lines, i);
        if (!line.endsWith(QStringLiteral("\u20ac:\u00e9")))
            QFAIL(qPrintable(QStringLiteral("line %1 reads %2").arg(i).arg(line.right(20))));
    }
}

void TestWindowsIndex::fileOpenPaths_data()
{
    QTest::addColumn<QString>("relative"); // the file, under the test's folder
    QTest::addColumn<bool>("backslashes");

    QTest::newRow("backslashes") << QStringLiteral("sub/other.txt") << true;
    QTest::newRow("forward slashes") << QStringLiteral("sub/other.txt") << false;
    QTest::newRow("blanks and non-ASCII, backslashes")
        << QStringLiteral("Indizes \u00e4\u00f6\u00fc \u20ac/mein index.txt") << true;
}

void TestWindowsIndex::fileOpenPaths()
{
    QFETCH(QString, relative);
    QFETCH(bool, backslashes);

    const QString path = m_folderPath + QLatin1Char('/') + relative;
    writeFile(path, "x.img:one\ny.img:two\n");
    const QString typed = backslashes ? QDir::toNativeSeparators(path) : path;
    QVERIFY(typed.at(1) == u':');

    Form1 window;
    window.show();
    answerNextFileDialog(typed);
    action(window, "fileOpenAction")->trigger();

    // The message names the file exactly as the dialog gave it: Qt's separators.
    QCOMPARE(window.statusBar()->currentMessage(),
        QStringLiteral("Loaded ") + QDir::fromNativeSeparators(path));
    window.lineEdit1->setText(QStringLiteral(".img"));
    window.editFind();
    QCOMPARE(
        shownImageFiles(window), QStringList({QStringLiteral("x.img"), QStringLiteral("y.img")}));
}

void TestWindowsIndex::devicesAreNotRead_data()
{
    QTest::addColumn<QString>("path");
    // Reserved names open a device wherever they stand, with any extension; the console
    // would wait for typing.
    QTest::newRow("NUL") << QStringLiteral("NUL");
    QTest::newRow("console") << QStringLiteral("CON");
    QTest::newRow("console input") << QStringLiteral("CONIN$");
    QTest::newRow("device namespace") << QStringLiteral("\\\\.\\NUL");
    QTest::newRow("reserved name in a folder") << QStringLiteral("sub\\con.txt");
}

void TestWindowsIndex::devicesAreNotRead()
{
    QFETCH(QString, path);
    QDir().mkpath(QStringLiteral("sub"));
    const IndexReadResult result = readIndexFile(path);
    QVERIFY(!result.ok());
}

QTEST_MAIN(TestWindowsIndex)
#include "tst_windowsindex.moc"
