#pragma once
// The category menu "menuna.dat": line n is category n; each line is the category name, then
// its products, separated by commas. The category numbers with a meaning of their own and the
// category predicates are those of the ledger line (ledger/ledgerline.h).
#include <QString>
#include <QStringList>

#include "ledger/book.h"
#include "ledger/ledgerline.h"

namespace ledger {

// The usual number of menu lines (income, thirteen spending categories, two transfer lines).
inline constexpr int kMenuLines = 16;

struct CategoryMenu {
  bool ok = false;    // read, and every line holds a comma
  QString error;      // why not, for the user (names the file and the line)
  QStringList lines;  // the file's lines as read (also when a line lacks its comma)

  // Reads the menu through the data store.
  static CategoryMenu read(const Book& book);
  // Builds a menu from lines as they stand in the file.
  static CategoryMenu fromLines(const QStringList& lines);

  int count() const { return int(lines.size()); }
  // The category names: the text before each line's first comma (the whole line without one).
  QStringList names() const;
  // The name of category n (1-based); empty past the end.
  QString nameOf(int category) const;
  // The product fields of category n's line (empty ones included), in order.
  QStringList productsOf(int category) const;
  // The line index (0-based) of a category by name: a line whose name is exactly the name;
  // failing that, a line that begins with it. `last` takes the last such line, else the first.
  // -1 when none (or the name is empty).
  int lineOf(const QString& categoryName, bool last) const;
};

// The name of a menu line: the text before its first comma, or the whole line.
QString menuLineName(const QString& line);
// The product fields of a menu line: every field after the first comma.
QStringList menuLineProducts(const QString& line);

}  // namespace ledger
