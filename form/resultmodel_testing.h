// SPDX-License-Identifier: MIT
#ifndef RESULTMODEL_TESTING_H
#define RESULTMODEL_TESTING_H

#include "resultmodel.h"

// Which line of the index a row shows, for a test to tell apart rows whose texts are equal.
struct ResultModelTesting
{
    static qsizetype lineAt(const ResultModel &model, int row) { return model.lineAt(row); }
};

#endif // RESULTMODEL_TESTING_H
