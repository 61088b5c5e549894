// SPDX-License-Identifier: MIT
#ifndef TEXTFIT_H
#define TEXTFIT_H

#include <QList>
#include <QObject>

class QWidget;

// Keeps the fixed texts of a group of widgets whole at their fixed sizes: chooses for the
// group the largest point size, not above the platform's, at which every text fits its
// widget (a menu bar or status bar: its fixed height), again whenever the font or the
// screen changes, and gives each button or label whose text is still cut a tooltip with
// the whole text.
class TextFitter : public QObject
{
public:
    // Sets the font of `group`, which holds `widgets`; lives as long as `group`.
    TextFitter(QWidget *group, QList<QWidget *> widgets);

    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_group;
    QList<QWidget *> m_widgets;
    bool m_fitting = false;
};

#endif // TEXTFIT_H
