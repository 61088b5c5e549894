// SPDX-License-Identifier: MIT
#ifndef STATUSMESSAGEELIDER_H
#define STATUSMESSAGEELIDER_H

#include <QObject>
#include <QRect>
#include <QString>

class QStatusBar;

// Ends a status bar's message in "…" where the bar is too narrow for it, as a cut cell of
// the list ends, instead of clipping it amid a letter. A message that fits is drawn by the
// bar itself.
class StatusMessageElider : public QObject
{
public:
    // Watches `bar`, and lives as long as it.
    explicit StatusMessageElider(QStatusBar *bar);

    // The message as the bar shows it: on one line, cut to fit.
    QString shownMessage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the bar draws its message: between its left margin and its size grip or its
    // first permanent widget.
    QRect messageRoom() const;
    void paintCutMessage(const QRect &room, const QString &cut) const;

    QStatusBar *m_bar;
};

#endif // STATUSMESSAGEELIDER_H
