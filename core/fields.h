#ifndef FIELDS_H
#define FIELDS_H

#include <QStringView>

// Where the two shown fields of an index line lie. Text from the first TAB on takes part
// in matching only; the rest is split at ':' and fields after the second are never shown.
struct FieldBounds
{
    qsizetype imageFileEnd; // the image file is [0, imageFileEnd)
    qsizetype textureNameBegin; // the texture name is [textureNameBegin, textureNameEnd)
    qsizetype textureNameEnd;
};

// For Latin-1 (uchar) and UTF-16 (char16_t) lines.
template<typename Char> FieldBounds fieldBounds(const Char *line, qsizetype length);

struct LineFields
{
    QStringView imageFile;
    QStringView textureName;
};

LineFields splitFields(QStringView line);
// One field of the line: 0 is the image file, 1 the texture name.
QStringView fieldOf(QStringView line, int column);

#endif // FIELDS_H
