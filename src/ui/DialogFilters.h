#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QColor;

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

// The name filter Qt shows and filters by for one pair: the description as
// given, followed by " (patterns)" unless it already ends with exactly that.
// Several patterns separated by ';' become Qt's space-separated list.
QString QtNameFilter(const FilterPair& pair);

// The filter text as Qt's list of name filters (empty: no filtering).
QStringList QtNameFilters(const std::string& filter);

// The 0-based entry of a list of count filters that a 1-based filter index
// selects, or -1 when the index names no entry (Qt then selects the first).
int QtFilterIndex(int filterIndex, int count);

// Colours cross the dialog layer as 32-bit values with red in bits 0-7,
// green in 8-15 and blue in 16-23.
QColor ColourToQColor(std::int32_t colour);
std::int32_t QColorToColour(const QColor& colour);

// The sixteen colours the colour dialog's custom colours start from in every
// run: the classic default system colours number 0 to 15 (scroll bar,
// desktop, active caption, inactive caption, menu, window, window frame, menu
// text, window text, caption text, active border, inactive border, application
// workspace, highlight, highlight text, button face).
extern const std::int32_t kClassicSystemColours[16];

}  // namespace ostravel
