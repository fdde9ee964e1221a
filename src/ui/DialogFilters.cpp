#include "ui/DialogFilters.h"

#include <QColor>

namespace ostravel {

namespace {

constexpr std::int32_t Rgb(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

}  // namespace

const std::int32_t kClassicSystemColours[16] = {
    Rgb(192, 192, 192),  // scroll bar
    Rgb(0, 128, 128),    // desktop
    Rgb(0, 0, 128),      // active caption
    Rgb(128, 128, 128),  // inactive caption
    Rgb(192, 192, 192),  // menu
    Rgb(255, 255, 255),  // window
    Rgb(0, 0, 0),        // window frame
    Rgb(0, 0, 0),        // menu text
    Rgb(0, 0, 0),        // window text
    Rgb(255, 255, 255),  // caption text
    Rgb(192, 192, 192),  // active border
    Rgb(192, 192, 192),  // inactive border
    Rgb(128, 128, 128),  // application workspace
    Rgb(0, 0, 128),      // highlight
    Rgb(255, 255, 255),  // highlight text
    Rgb(192, 192, 192),  // button face
};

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

QString QtNameFilter(const FilterPair& pair) {
    const QString description = QString::fromStdString(pair.description);
    QStringList patterns = QString::fromStdString(pair.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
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
    if (filterIndex < 1 || filterIndex > count) return -1;
    return filterIndex - 1;
}

QColor ColourToQColor(std::int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

std::int32_t QColorToColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return Rgb(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace ostravel
