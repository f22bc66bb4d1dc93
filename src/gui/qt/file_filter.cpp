/*
 * Splits the filter at its bars and walks the parts two at a time, building one Qt name filter
 * from each pair.
 */
#include "gui/qt/file_filter.hpp"

namespace ostrel {

QStringList QtNameFilters(const QString& filter) {
  QStringList filters;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    // An empty filter, or a bar at the very end, leaves an empty last part that yields no entry.
    if (description.isEmpty() && pattern.isEmpty()) continue;
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "*.htm; *.html" has two blanks after the replacement; this leaves one.
    pattern = pattern.simplified();
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
    // "Netscape Bookmark(*.htm)" already ends as Qt wants it; the pattern
    // is not shown twice.
    if (description.trimmed().endsWith(shown)) {
      filters.append(description.trimmed());
    } else {
      filters.append(description + QLatin1Char(' ') + shown);
    }
  }
  return filters;
}

}  // namespace ostrel
