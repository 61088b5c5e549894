#ifndef LINESTOREBUILDER_H
#define LINESTOREBUILDER_H

#include "linestore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>

// Turns the bytes of an index, handed over in pieces of any size, into a LineStore.
// Each piece is decoded straight into the store's buffer, so a load holds the decoded
// text once and never the whole file's bytes beside it.
class LineStoreBuilder
{
public:
    // expectedBytes sizes the buffer up front; it is a hint, not a limit.
    explicit LineStoreBuilder(qsizetype expectedBytes = 0);

    // False when the text would outgrow what memory can address.
    bool append(QByteArrayView bytes);
    // Null when the index is too large to hold: beyond 4G lines or the memory it can address.
    LineStorePtr finish();

private:
    void startDecoding();
    qsizetype safeCut(QByteArrayView bytes) const;
    bool decode(QByteArrayView bytes);
    QChar *decodeInto(QChar *out, QByteArrayView bytes);
    bool appendAscii(QByteArrayView bytes);
    bool appendUnits(const QChar *units, qsizetype count);
    void switchToUtf16();
    template<typename Char> qsizetype splitLines(Char *base);

    std::optional<QStringDecoder> m_decoder;
    QStringConverter::Encoding m_encoding = QStringConverter::System;
    bool m_cutAfterAscii = false;
    QByteArray m_pending; // bytes not decoded yet: a BOM candidate or a split character
    QString m_decoded; // one piece, decoded, while the text may still be kept in Latin-1
    qsizetype m_expectedBytes;
    qsizetype m_used = 0; // units of decoded text in the store's buffer
    std::unique_ptr<LineStore> m_store;
};

#endif // LINESTOREBUILDER_H
