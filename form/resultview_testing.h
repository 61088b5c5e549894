// SPDX-License-Identifier: MIT
#ifndef RESULTVIEW_TESTING_H
#define RESULTVIEW_TESTING_H

#include "resultview.h"

// Where the view's rows stand on the screen, for a test of which row stays on which line.
struct ResultViewTesting
{
    // The first row in view, and how many rows fit wholly in view.
    static int firstRowInView(const ResultView &view) { return view.firstRowInView(); }
    static int rowsInView(const ResultView &view) { return view.rowsInView(); }
};

#endif // RESULTVIEW_TESTING_H
