// SPDX-License-Identifier: MIT
// Turns the committed artwork into a C++ source for the build tree:
//   oxbrook-embed-images <output.cpp> <window icon> <Open icon> <Find icon> [name=png ...]
// Every picture goes in decoded, as a record of its pixels in qCompress form with their size
// and format, so that the program makes its images without any picture format's decoder: the
// three window pictures as records of their own, each name=png pair as a record of the named
// table. A file given twice is stored once.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdio>

namespace {

bool fail(const QString &message)
{
    std::fprintf(stderr, "oxbrook-embed-images: %s\n", qPrintable(message));
    return false;
}

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    bytes = file.readAll();
    return true;
}

// The pictures must be 8-bit RGBA, not interlaced, with nothing but IHDR, IDAT and IEND.
bool checkPng(const QString &path, const QByteArray &bytes)
{
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return fail(QStringLiteral("%1 is not a PNG file").arg(path));
    qsizetype at = 8;
    QByteArrayList types;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            return fail(QStringLiteral("%1 has a truncated chunk").arg(path));
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IHDR") {
            if (length != 13 || quint8(bytes[at + 16]) != 8 || quint8(bytes[at + 17]) != 6
                || quint8(bytes[at + 20]) != 0)
                return fail(QStringLiteral("%1 is not 8-bit RGBA without interlacing").arg(path));
        }
        types.append(type);
        at += 12 + qsizetype(length);
    }
    if (at != bytes.size() || types.size() < 3 || types.first() != "IHDR" || types.last() != "IEND")
        return fail(QStringLiteral("%1 is not a complete PNG file").arg(path));
    for (const QByteArray &type : types)
        if (type != "IHDR" && type != "IDAT" && type != "IEND")
            return fail(QStringLiteral("%1 holds a %2 chunk").arg(path, QString::fromLatin1(type)));
    return true;
}

QString byteArrayInitialiser(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 6);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text += (i % 12 == 0) ? QStringLiteral("\n    ") : QStringLiteral(" ");
        text += QStringLiteral("0x%1,").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
    }
    return text;
}

QString arrayDefinition(const QString &identifier, const QByteArray &bytes)
{
    return QStringLiteral("const unsigned char %1[%2] = {%3\n};\n\n")
        .arg(identifier)
        .arg(bytes.size())
        .arg(byteArrayInitialiser(bytes));
}

// Pixels as 32-bit words 0xAARRGGBB, least significant byte first, rows top to bottom.
QByteArray littleEndianPixels(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            pixels.append(char(qBlue(pixel)));
            pixels.append(char(qGreen(pixel)));
            pixels.append(char(qRed(pixel)));
            pixels.append(char(qAlpha(pixel)));
        }
    }
    return pixels;
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One picture's pixels, made into a block of the output once per file.
struct Block
{
    QString identifier;
    int width = 0;
    int height = 0;
    qsizetype compressedSize = 0;
};

bool addBlock(const QString &path, QMap<QString, Block> &blocks, QString &source)
{
    if (blocks.contains(path))
        return true;
    QByteArray png;
    if (!readFile(path, png) || !checkPng(path, png))
        return false;
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return fail(QStringLiteral("cannot decode %1").arg(path));
    const QByteArray pixels = littleEndianPixels(image);
    const QByteArray block = qCompress(pixels);
    if (block.size() < 6 || qFromBigEndian<quint32>(block.constData()) != quint32(pixels.size())
        || quint8(block[4]) != 0x78 || quint8(block[5]) != 0x9C)
        return fail(QStringLiteral("unexpected compressed form for %1").arg(path));
    const Block made {
        QStringLiteral("block%1").arg(blocks.size()), image.width(), image.height(), block.size()};
    source += arrayDefinition(made.identifier, block);
    blocks.insert(path, made);
    std::printf("%s: %dx%d, %lld bytes of pixels in %lld compressed\n", qPrintable(path),
        image.width(), image.height(), static_cast<long long>(pixels.size()),
        static_cast<long long>(block.size()));
    return true;
}

// The initialiser of a 32-bit record with alpha over `block`; `name` is a C++ expression.
QString recordInitialiser(const Block &block, const QString &name)
{
    return QStringLiteral("{%1, %2, 32, %3, %4, 0, nullptr, true, %5}")
        .arg(block.width)
        .arg(block.height)
        .arg(block.identifier)
        .arg(block.compressedSize)
        .arg(name);
}

bool generate(const QStringList &arguments, QString &source)
{
    source
        = QStringLiteral("// Generated by oxbrook-embed-images from images/artwork. Do not edit.\n"
                         "#include \"embeddedimagetable.h\"\n"
                         "#include \"windowpictures.h\"\n\n"
                         "namespace {\n\n");

    const QStringList pictureNames
        = {QStringLiteral("windowIcon"), QStringLiteral("openIcon"), QStringLiteral("findIcon")};
    QMap<QString, Block> blocks;
    for (int i = 0; i < pictureNames.size(); ++i)
        if (!addBlock(arguments[i], blocks, source))
            return false;

    QString records;
    for (qsizetype i = pictureNames.size(); i < arguments.size(); ++i) {
        const qsizetype split = arguments[i].indexOf(QLatin1Char('='));
        if (split <= 0)
            return fail(QStringLiteral("expected name=png, got %1").arg(arguments[i]));
        const QString path = arguments[i].mid(split + 1);
        if (!addBlock(path, blocks, source))
            return false;
        records += QStringLiteral("    ")
            + recordInitialiser(blocks[path], quoted(arguments[i].left(split)))
            + QStringLiteral(",\n");
    }

    source += QStringLiteral("} // namespace\n\n");
    for (int i = 0; i < pictureNames.size(); ++i)
        source += QStringLiteral("const EmbeddedImage %1Record = %2;\n")
                      .arg(pictureNames[i],
                          recordInitialiser(blocks[arguments[i]], QStringLiteral("nullptr")));
    source += QStringLiteral("\nconst EmbeddedImage embeddedImages[] = {\n") + records
        + QStringLiteral("    {0, 0, 0, nullptr, 0, 0, nullptr, false, nullptr},\n};\n");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr,
            "usage: %s <output.cpp> <window icon> <Open icon> <Find icon> [name=png ...]\n",
            argv[0]);
        return 2;
    }
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QString source;
    if (!generate(arguments, source))
        return 1;
    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = source.toUtf8();
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size()
        || !output.commit()) {
        fail(QStringLiteral("cannot write %1").arg(output.fileName()));
        return 1;
    }
    return 0;
}
