// SPDX-License-Identifier: MIT
#include "mimesourcefactory.h"

#include <QMimeData>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace {

// Text documents ask for each image they draw many times; the default factory and the
// factories behind it answer from their stores after the first request.
QVariant defaultImageResource(const QUrl &url)
{
    const QMimeData *source = MimeSourceFactory::defaultFactory()->data(url.toString());
    return source && source->hasImage() ? source->imageData() : QVariant();
}

class DefaultMimeSourceFactory : public MimeSourceFactory
{
public:
    // The provider is a plain static of QtGui, so setting it needs no application object;
    // QtGui is initialised before our static objects and torn down after them.
    DefaultMimeSourceFactory() { QTextDocument::setDefaultResourceProvider(defaultImageResource); }
    ~DefaultMimeSourceFactory() override { QTextDocument::setDefaultResourceProvider({}); }
};

} // namespace

MimeSourceFactory::MimeSourceFactory() = default;

MimeSourceFactory::~MimeSourceFactory() = default;

MimeSourceFactory *MimeSourceFactory::defaultFactory()
{
    // Constructed on first call, so it outlives every static object that used it first.
    static DefaultMimeSourceFactory factory;
    return &factory;
}

void MimeSourceFactory::addFactory(MimeSourceFactory *factory)
{
    MimeSourceFactory *const defaults = defaultFactory();
    if (factory && factory != defaults && !defaults->m_factories.contains(factory))
        defaults->m_factories.append(factory);
}

void MimeSourceFactory::removeFactory(MimeSourceFactory *factory)
{
    defaultFactory()->m_factories.removeAll(factory);
}

QList<MimeSourceFactory *> MimeSourceFactory::factories()
{
    return defaultFactory()->m_factories;
}

const QMimeData *MimeSourceFactory::data(const QString &name) const
{
    if (const QMimeData *source = storedData(name))
        return source;
    // Only the default factory has factories added to it.
    for (const MimeSourceFactory *factory : m_factories) {
        if (const QMimeData *source = factory->data(name))
            return source;
    }
    return nullptr;
}

void MimeSourceFactory::setImage(const QString &name, const QImage &image)
{
    auto source = std::make_unique<QMimeData>();
    source->setImageData(image);
    m_store[name] = std::move(source);
}

const QMimeData *MimeSourceFactory::storedData(const QString &name) const
{
    const auto found = m_store.find(name);
    return found == m_store.end() ? nullptr : found->second.get();
}
