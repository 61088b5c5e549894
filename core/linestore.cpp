#include "linestore.h"

#include "fields.h"

namespace {

template<typename Char> QString toQString(const Char *units, qsizetype length)
{
    if constexpr (sizeof(Char) == 1)
        return QString::fromLatin1(reinterpret_cast<const char *>(units), length);
    else
        return QString(reinterpret_cast<const QChar *>(units), length);
}

} // namespace

QString LineStore::line(qsizetype index) const
{
    const qsizetype start = m_starts[size_t(index)];
    const qsizetype length = m_starts[size_t(index) + 1] - start - 1;
    return withUnits([&](const auto *units) { return toQString(units + start, length); });
}

QString LineStore::field(qsizetype index, int column) const
{
    const qsizetype start = m_starts[size_t(index)];
    const qsizetype length = m_starts[size_t(index) + 1] - start - 1;
    return withUnits([&](const auto *units) {
        const FieldBounds bounds = fieldBounds(units + start, length);
        return column == 0 ? toQString(units + start, bounds.imageFileEnd)
                           : toQString(units + start + bounds.textureNameBegin,
                               bounds.textureNameEnd - bounds.textureNameBegin);
    });
}

QStringList LineStore::toStringList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(line(i));
    return list;
}

QAnyStringView LineStore::text() const
{
    if (m_latin1)
        return QLatin1StringView(m_latin1Text);
    return QStringView(m_utf16Text);
}
