// SPDX-License-Identifier: MIT
#ifndef TEXTSCAN_TESTING_H
#define TEXTSCAN_TESTING_H

#include "textscan.h"

// The finder's second way to search, for a test to hold against the first.
struct SubstringFinderTesting
{
    template<typename Char>
    static const Char *findTwoWay(
        const SubstringFinder<Char> &finder, const Char *from, const Char *end)
    {
        return finder.findTwoWay(from, end);
    }
};

#endif // TEXTSCAN_TESTING_H
