// SPDX-License-Identifier: MIT
#include "tooltiptext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

#include <algorithm>

namespace {

// The widest line a tooltip at `at` can show: its screen's width less the tooltip's frame
// and margins, with room to spare.
int widestLine(const QPoint &at)
{
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 640;
    const int frame = QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth);
    return std::max(1, screenWidth - 4 * (frame + 4));
}

} // namespace

QString toolTipText(const QString &text, const QPoint &at)
{
    const int width = widestLine(at);
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        const qsizetype before = lines.size();
        QTextLayout layout(paragraph, QToolTip::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines += paragraph.mid(line.textStart(), line.textLength()).toHtmlEscaped();
        }
        layout.endLayout();
        if (lines.size() == before)
            lines += QString();
    }
    // Lines as broken here, blanks and all: the tooltip breaks none of them again.
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</p>");
}
