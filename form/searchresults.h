// SPDX-License-Identifier: MIT
#ifndef SEARCHRESULTS_H
#define SEARCHRESULTS_H

#include <QAbstractItemModel>
#include <QString>

// What the result list and its cells ask of a model of a search's results, beyond what any
// item model answers. Its cells hold a text and nothing else that a style shows.
class SearchResults
{
public:
    // The term of the search that gave the rows.
    virtual QString term() const = 0;
    // The first row at or after `from` (wrapping round) whose text in `column` starts with
    // `prefix`, ignoring case; -1 when none does.
    virtual int findRowStartingWith(int column, const QString &prefix, int from) const = 0;

protected:
    ~SearchResults() = default;
};

// What `model` answers as a model of search results; null for another model.
inline const SearchResults *searchResultsOf(const QAbstractItemModel *model)
{
    return dynamic_cast<const SearchResults *>(model);
}

#endif // SEARCHRESULTS_H
