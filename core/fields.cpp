#include "fields.h"

LineFields splitFields(QStringView line)
{
    const qsizetype tab = line.indexOf(u'\t');
    const QStringView shown = tab < 0 ? line : line.left(tab);
    const qsizetype firstColon = shown.indexOf(u':');
    if (firstColon < 0)
        return {shown, {}};
    const QStringView rest = shown.mid(firstColon + 1);
    const qsizetype secondColon = rest.indexOf(u':');
    return {shown.left(firstColon), secondColon < 0 ? rest : rest.left(secondColon)};
}

QStringView fieldOf(QStringView line, int column)
{
    const LineFields fields = splitFields(line);
    return column == 0 ? fields.imageFile : fields.textureName;
}
