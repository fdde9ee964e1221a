#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ostravel {

// One entry of a file dialog's filter list.
struct FilterPair {
    std::string description;
    std::string pattern;
};

// Splits a filter text into its description and pattern pairs. '|' and ':'
// both separate; the list ends at the first empty piece (two separators in a
// row, or one at the end), and a description without a pattern is dropped.
std::vector<FilterPair> ParseFilterText(const std::string& filter);

// The name filter Qt shows and filters by for one pair: the description
// followed by " (patterns)", Qt's space-separated list of the pair's
// patterns (';' separates them in a filter text). A description that ends
// with the same patterns in parentheses already has them replaced by Qt's
// list instead, so that they are not shown twice.
QString QtNameFilter(const FilterPair& pair);

// The filter text as Qt's list of name filters (empty: no filtering).
QStringList QtNameFilters(const std::string& filter);

// The 0-based entry of a list of count filters that a 1-based filter index
// selects, or -1 when the index names no entry (Qt then selects the first).
int QtFilterIndex(int filterIndex, int count);

}  // namespace ostravel
