#ifndef FIELDS_H
#define FIELDS_H

#include <QStringView>

// The two shown fields of an index line. Text from the first TAB on takes part in
// matching only; the rest is split at ':' and fields after the second are never shown.
struct LineFields
{
    QStringView imageFile;
    QStringView textureName;
};

LineFields splitFields(QStringView line);

// One field of the line: 0 is the image file, 1 the texture name.
QStringView fieldOf(QStringView line, int column);

#endif // FIELDS_H
