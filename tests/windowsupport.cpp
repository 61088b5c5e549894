// SPDX-License-Identifier: MIT
#include "windowsupport.h"

#include "form1.h"
#include "resultmodel.h"
#include "resultview.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

QString statusMessage(const Form1 &window)
{
    return window.statusBar()->currentMessage();
}

void searchFor(Form1 &window, const QString &term)
{
    window.lineEdit1->setText(term);
    window.editFind();
}

QList<QStringList> shownRows(const Form1 &window)
{
    QList<QStringList> rows;
    const ResultModel *model = window.resultModel();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append({model->text(row, 0), model->text(row, 1)});
    return rows;
}

void clickHeader(Form1 &window, int section)
{
    QHeaderView *header = window.listView1->header();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}
