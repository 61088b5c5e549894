// SPDX-License-Identifier: MIT
#include "lineset.h"

#include <algorithm>

// Builds a set empty or full, its count matching its bits.
LineSet::LineSet(qsizetype lineCount, bool all)
    : m_words(size_t(lineCount + 63) / 64)
    , m_lineCount(lineCount)
    , m_count(all ? lineCount : 0)
{
    std::fill(m_words.begin(), m_words.end(), all ? ~quint64(0) : quint64(0));
    // For 70 lines, the second word keeps six bits: 63.
    if (all && lineCount % 64)
        m_words[m_words.size() - 1] = (quint64(1) << (lineCount % 64)) - 1;
}
