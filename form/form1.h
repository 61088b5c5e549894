// SPDX-License-Identifier: MIT
#ifndef FORM1_H
#define FORM1_H

#include "indexloader.h"

#include <QMainWindow>
#include <QPixmap>

#include <memory>

class BackgroundLoad;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QModelIndex;
class QProgressBar;
class QPushButton;
class ResultModel;
class ResultView;
class StartUpLoad;
class WorkerPool;
class Collation;

class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~Form1() override;

    // What the rest of the program reaches: the result list, the search term, the location
    // of SparkIV, and the pictures. Every other widget is found by its object name, which
    // is its member's name.
    ResultView *listView1;
    QLineEdit *lineEdit1;
    QLineEdit *lineEdit2;
    QPixmap windowIconPixmap;
    QPixmap openIconPixmap;
    QPixmap findIconPixmap;

public slots:
    virtual void fileOpen();
    virtual void editFind();
    virtual void lineEdit1_returnPressed();
    virtual void pushButton1_clicked();
    virtual void pushButton3_clicked();
    virtual void pushButton2_clicked();
    virtual void listView1_doubleClicked(const QModelIndex &index);

protected slots:
    virtual void languageChange();

private:
    QPushButton *pushButton1;
    QPushButton *pushButton2;
    QLabel *textLabel1;
    QLabel *textLabel1_2;
    QPushButton *pushButton3;
    QMenuBar *MenuBar;
    QMenu *fileMenu;
    QMenu *editMenu;
    QAction *fileOpenAction;
    QAction *fileExitAction;
    QAction *editFindAction;

    void decodePictures();
    void createWidgets();
    void createActions();
    void createMenus();
    void createConnections();
    void loadDefaultData();
    // What a user of the window expects beyond its fixed parts: texts that fit, a keyboard
    // path through the list, copying, a menu on rows, tooltips, dropping an index.
    void createConveniences();
    // Its parts: texts and messages whole, the fields' keys and lengths, the list's keys,
    // copying and row menu, and indexes dropped on the window.
    void fitTexts();
    void createFieldConveniences();
    void createListConveniences();
    void openDroppedIndexes();
    void showRowMenu(const QPoint &at);
    void copyCell(int column);
    // Loads `path` as File > Open does once its dialog has given it.
    void openIndex(const QString &path);
    // Whether a load that takes long shows the window, which is not yet on screen at start.
    enum class LoadWindow { AsItIs, ShowWhenSlow };
    // Loads an index through the whole load, showing its progress on the status bar while
    // the window is on screen and the load takes long.
    IndexLoadResult loadIndex(const QString &path, LoadWindow window = LoadWindow::AsItIs);
    // The same for a load of `path` already running.
    IndexLoadResult waitForLoad(BackgroundLoad &load, const QString &path, LoadWindow window);
    QProgressBar *addProgressBar();
    void showDuringLoad();
    void waitUntilExposed();

    // The start-up load main began, until loadDefaultData takes it over; null if none was.
    StartUpLoad *m_startUpLoad = nullptr;
    // Every slot's heavy work is spread over these threads, joined before the slot returns;
    // shared with a start-up load, which may run on them until loadDefaultData.
    std::shared_ptr<WorkerPool> m_pool;
    // The order of the list's texts: the user's language, read once, at start.
    std::unique_ptr<Collation> m_collation;
    ResultModel *m_resultModel = nullptr;
};

#endif // FORM1_H
