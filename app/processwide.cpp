// SPDX-License-Identifier: MIT
// The process-wide objects, in the order they must come into being: both data objects
// before the image collection registers, and all of them before main.
#include "processwide.h"

#include "imagecollection.h"

LineStorePtr dataLines;
QString dataFileName;

namespace {

// Registered during static initialisation, removed at exit after the application is gone.
struct ImageCollectionRegistration
{
    ImageCollectionRegistration() { registerImageCollection(); }
    ~ImageCollectionRegistration() { unregisterImageCollection(); }
    ImageCollectionRegistration(const ImageCollectionRegistration &) = delete;
    ImageCollectionRegistration &operator=(const ImageCollectionRegistration &) = delete;
};

const ImageCollectionRegistration imageCollectionRegistration;

} // namespace
