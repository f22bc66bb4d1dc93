/*
 * Turns a filter string of description|pattern pairs into Qt name filters: "Text|*.txt;*.csv"
 * gives the single entry "Text (*.txt *.csv)".
 */
#include "platform/qt/file_filter.hpp"

namespace ostrel {

QStringList QtNameFilters(const QString& filter) {
  QStringList filters;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    if (description.isEmpty() && pattern.isEmpty()) continue;
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    pattern = pattern.simplified();
    // A description with no pattern, such as an odd last part, matches every file.
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    filters.append(description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  }
  return filters;
}

}  // namespace ostrel
