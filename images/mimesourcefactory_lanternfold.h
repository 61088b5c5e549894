// SPDX-License-Identifier: MIT
#ifndef MIMESOURCEFACTORY_LANTERNFOLD_H
#define MIMESOURCEFACTORY_LANTERNFOLD_H

#include "mimesourcefactory.h"

// Serves the program's named pictures ("searchfind", "icon.png") from the embedded image
// table. Each picture is inflated on its first request and kept in the factory's store, so
// later requests are answered from there.
class MimeSourceFactory_lanternfold : public MimeSourceFactory
{
public:
    MimeSourceFactory_lanternfold() = default;
    ~MimeSourceFactory_lanternfold() override = default;

    const QMimeData *data(const QString &name) const override;
};

// The one registered instance: null before registerImageCollection() and after
// unregisterImageCollection().
extern MimeSourceFactory_lanternfold *imageCollectionFactory;

#endif // MIMESOURCEFACTORY_LANTERNFOLD_H
