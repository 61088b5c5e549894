// SPDX-License-Identifier: MIT
#include "windowsupport.h"

#include "form1.h"
#include "resultmodel.h"

#include <QLineEdit>
#include <QStatusBar>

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
