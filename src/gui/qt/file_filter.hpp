#pragma once

#include <QString>
#include <QStringList>

namespace ostrel {

// The save dialog's filter as the handlers give it, pairs of a description
// and a pattern separated by bars ("Netscape Bookmark(*.htm)|*.htm"), as
// Qt's name filters: "description (pattern)", one for each pair; a
// description that already ends in its pattern in parentheses, as
// "Netscape Bookmark(*.htm)" does, is kept as it is. Several patterns in one
// pair ("*.htm;*.html") become Qt's blank-separated list. A description
// without a pattern is kept as a filter for every file.
QStringList QtNameFilters(const QString& filter);

}  // namespace ostrel
