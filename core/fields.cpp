#include "fields.h"

#include "textscan.h"

template<typename Char> FieldBounds fieldBounds(const Char *line, qsizetype length)
{
    // The first field ends at the first ':' or TAB; the second at the next one.
    const Char *const end = line + length;
    const Char *const firstEnd = findColonOrTab(line, end);
    if (firstEnd == end || *firstEnd == '\t')
        return {firstEnd - line, firstEnd - line, firstEnd - line};
    const Char *const secondEnd = findColonOrTab(firstEnd + 1, end);
    return {firstEnd - line, firstEnd + 1 - line, secondEnd - line};
}

template FieldBounds fieldBounds(const uchar *, qsizetype);
template FieldBounds fieldBounds(const char16_t *, qsizetype);

LineFields splitFields(QStringView line)
{
    const FieldBounds bounds = fieldBounds(line.utf16(), line.size());
    return {line.first(bounds.imageFileEnd),
        line.sliced(bounds.textureNameBegin, bounds.textureNameEnd - bounds.textureNameBegin)};
}

QStringView fieldOf(QStringView line, int column)
{
    const LineFields fields = splitFields(line);
    return column == 0 ? fields.imageFile : fields.textureName;
}
