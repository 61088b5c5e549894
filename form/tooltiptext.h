// SPDX-License-Identifier: MIT
#ifndef TOOLTIPTEXT_H
#define TOOLTIPTEXT_H

#include <QPoint>
#include <QString>

// The text for a tooltip at `at` that shows `text` as it stands, in lines no wider than
// that screen: a tooltip of plain text is one line however long it is, and rich text
// breaks lines only between words, which a path has none of. The result is rich text, so
// that a text that looks like markup shows its characters too.
QString toolTipText(const QString &text, const QPoint &at);

#endif // TOOLTIPTEXT_H
