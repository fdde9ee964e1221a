/*
 * Splits a filter text into pairs, makes each pair a Qt name filter, and maps 1-based filter
 * indexes to positions in the list.
 */
#include "ui/DialogFilters.h"

namespace ostravel {

std::vector<FilterPair> ParseFilterText(const std::string& filter) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : filter) {
        if (c == '|' || c == ':') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // No separator follows the last piece, so it is added here; without this "A|*.a" would lose
    // its pattern.
    pieces.push_back(piece);

    std::vector<FilterPair> pairs;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i].empty() || pieces[i + 1].empty()) break;
        pairs.push_back({pieces[i], pieces[i + 1]});
    }
    return pairs;
}

QString QtNameFilter(const FilterPair& pair) {
    const QString description = QString::fromStdString(pair.description);
    QStringList patterns = QString::fromStdString(pair.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    // Splitting skips empty parts, but a part of blanks becomes empty only when trimmed: "*.a;
    // ;*.b" gives "(*.a *.b)".
    patterns.removeAll(QString());
    const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // Qt filters by the last parenthesised list of the entry, so the
    // description is kept only as it stands when that list is the pattern.
    if (description.endsWith(list)) return description;
    return description + QLatin1Char(' ') + list;
}

QStringList QtNameFilters(const std::string& filter) {
    QStringList result;
    for (const FilterPair& pair : ParseFilterText(filter)) result.push_back(QtNameFilter(pair));
    return result;
}

int QtFilterIndex(int filterIndex, int count) {
    // With count 3, indexes 1 to 3 give 0 to 2, while 0 and 4 give -1.
    if (filterIndex < 1 || filterIndex > count) return -1;
    return filterIndex - 1;
}

}  // namespace ostravel
