#include "ui/dialogs/DialogFilters.h"

#include <QRegularExpression>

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
    pieces.push_back(piece);

    std::vector<FilterPair> pairs;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i].empty() || pieces[i + 1].empty()) break;
        pairs.push_back({pieces[i], pieces[i + 1]});
    }
    return pairs;
}

namespace {

// The patterns of a list separated by ';' or spaces, in order.
QStringList Patterns(const QString& list) {
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList patterns = list.split(separators, Qt::SkipEmptyParts);
    return patterns;
}

}  // namespace

QString QtNameFilter(const FilterPair& pair) {
    QString description = QString::fromStdString(pair.description);
    const QStringList patterns = Patterns(QString::fromStdString(pair.pattern));
    const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // Qt filters by the last parenthesised list of the entry and shows the
    // entry as it stands. A description that ends with the patterns already,
    // in either spelling ("*.png;*.jpg" or "*.png *.jpg"), keeps its words
    // and takes Qt's list in place of its own, so that no list shows twice.
    if (description.endsWith(QLatin1Char(')'))) {
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && Patterns(description.mid(open + 1, description.size() - open - 2)) == patterns)
            return description.left(open) + list;
    }
    return description + QLatin1Char(' ') + list;
}

QStringList QtNameFilters(const std::string& filter) {
    QStringList result;
    for (const FilterPair& pair : ParseFilterText(filter)) result.push_back(QtNameFilter(pair));
    return result;
}

int QtFilterIndex(int filterIndex, int count) {
    if (filterIndex < 1 || filterIndex > count) return -1;
    return filterIndex - 1;
}

}  // namespace ostravel
