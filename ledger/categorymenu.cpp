/*
 * Parses the category menu's lines. read fetches them through the data store, and fromLines keeps
 * them and checks that each has a comma. The lookups split a line at its first comma into a name
 * and product fields only when asked. Lines are kept even when the check fails, so the lookups
 * still work on a menu whose ok is false.
 */
#include "ledger/categorymenu.h"

#include "ledger/datastore.h"

namespace ledger {

QString menuLineName(const QString& line) {
  const qsizetype comma = line.indexOf(QLatin1Char(','));
  return comma < 0 ? line : line.left(comma);
}

QStringList menuLineProducts(const QString& line) {
  const qsizetype comma = line.indexOf(QLatin1Char(','));
  if (comma < 0) return {};
  // Everything after the first comma is split again, so "Food,rice,,bread" gives rice, an empty
  // field and bread, and "Food," gives one empty field.
  return line.mid(comma + 1).split(QLatin1Char(','));
}

CategoryMenu CategoryMenu::read(const Book& book) {
  const FileLines f = readLines(book, kMenuFile);
  if (!f.ok) {
    CategoryMenu menu;
    // Stands in when the read failed without a message of its own.
    menu.error = f.error.isEmpty() ? QStringLiteral("menuna.datを読めません") : f.error;
    return menu;
  }
  return fromLines(f.lines);
}

CategoryMenu CategoryMenu::fromLines(const QStringList& lines) {
  CategoryMenu menu;
  menu.lines = lines;
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].contains(QLatin1Char(','))) {
      // Stops at the first line without a comma, counting lines from 1.
      menu.error = QStringLiteral("menuna.dat の %1 行目に「,」がありません").arg(i + 1);
      return menu;
    }
  }
  menu.ok = true;
  return menu;
}

QStringList CategoryMenu::names() const {
  QStringList out;
  out.reserve(lines.size());
  for (const QString& line : lines) out.append(menuLineName(line));
  return out;
}

QString CategoryMenu::nameOf(int category) const {
  // Category n is line n-1; 0, negatives and numbers past the last line give an empty result.
  if (category < 1 || category > lines.size()) return QString();
  return menuLineName(lines[category - 1]);
}

QStringList CategoryMenu::productsOf(int category) const {
  if (category < 1 || category > lines.size()) return {};
  return menuLineProducts(lines[category - 1]);
}

int CategoryMenu::lineOf(const QString& categoryName, bool last) const {
  if (categoryName.isEmpty()) return -1;
  int exact = -1;
  int prefix = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // Without last only the first hit is kept; with last each later hit overwrites it.
    if (menuLineName(line) == categoryName && (exact < 0 || last)) exact = i;
    // The prefix test looks at the whole line, so "Food" also matches a line "Foods,…".
    if (line.startsWith(categoryName) && (prefix < 0 || last)) prefix = i;
  }
  // Any exact name match wins over a prefix match.
  return exact >= 0 ? exact : prefix;
}

}  // namespace ledger
