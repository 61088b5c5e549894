// SPDX-License-Identifier: MIT
#include "mimesourcefactory_lanternfold.h"

#include "embeddedimagetable.h"
#include "imagecollection.h"

#include <QImage>

// Looks a name up in the inherited store first and in the embedded table second, with one global
// instance joined to the default factory's list.
MimeSourceFactory_lanternfold *imageCollectionFactory = nullptr;

const QMimeData *MimeSourceFactory_lanternfold::data(const QString &name) const
{
    if (const QMimeData *source = MimeSourceFactory::data(name))
        return source;
    // A null name that is not stored ends here, without a table search.
    if (name.isNull())
        return nullptr;
    // A miss is not stored, so an unknown name is searched for again on each request.
    const QImage image = findEmbeddedImage(name);
    if (!image.isNull()) {
        // The store is a cache: filling it does not change what the factory serves.
        const_cast<MimeSourceFactory_lanternfold *>(this)->setImage(name, image);
    }
    return MimeSourceFactory::data(name);
}

void registerImageCollection()
{
    if (imageCollectionFactory)
        return;
    imageCollectionFactory = new MimeSourceFactory_lanternfold;
    MimeSourceFactory::addFactory(imageCollectionFactory);
}

void unregisterImageCollection()
{
    if (!imageCollectionFactory)
        return;
    // The list holds a plain pointer, so it must let go before the delete.
    MimeSourceFactory::removeFactory(imageCollectionFactory);
    delete imageCollectionFactory;
    imageCollectionFactory = nullptr;
}
