/*
 * Reads the category menu file, finds the line that belongs to a category, and rewrites that
 * line's product places when a product is picked or registered. learnPickedProduct and
 * registerProduct take the same path: readMenu loads the lines, findCategoryLine takes the last
 * matching line, productSlots pads its products, a pure reordering builds the new places, and
 * rewriteMenu writes the whole menu back inside a ledger::Operation. When the write fails, the
 * result falls back to the places as they were read, so the shown list matches the file.
 * chooseCategory reads the menu on its own and takes the first matching line instead.
 */
#include "entry/picker_logic.h"

#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/numbers.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

using namespace ledger;

namespace entry {

namespace {

struct MenuRead {
  bool ok = false;
  QStringList lines;
};

// A failed read records one problem, using the read's own error text or a fixed message when that
// text is empty, and returns ok false with no lines.
MenuRead readMenu(const ledger::Book& book, Problems& problems) {
  const FileLines f = readLines(book, kMenuFile);
  if (!f.ok) {
    problems.add(f.error.isEmpty() ? QStringLiteral("menuna.datを読めません") : f.error);
    return {};
  }
  return {true, f.lines};
}

// Writes the menu back with line k holding the category name and the places.
bool rewriteMenu(const ledger::Book& book, QStringList lines, int k, const QStringList& places, Problems& problems) {
  // Only line k changes: its name is kept as menuLineName reads it and its old product fields are
  // replaced. `lines` is taken by value, so the caller's list stays as it was.
  lines[k] = menuLine(menuLineName(lines[k]), places);
  const WriteResult w = writeLines(book, kMenuFile, lines);
  if (!w) problems.add(w.error);
  return w.ok;
}

}  // namespace

int findCategoryLine(const QStringList& menuLines, const QString& categoryName, bool last) {
  return CategoryMenu::fromLines(menuLines).lineOf(categoryName, last);
}

CategoryChoice chooseCategory(const ledger::Book& book, int position, const QString& categoryName) {
  CategoryChoice choice;
  // The number is the 1-based position: position 14 gives "15", which reads as 15 and marks a
  // transfer "移動→先".
  choice.number = QString::number(position + 1);
  const int n = static_cast<int>(numberReading(choice.number));
  if (n == 15 || n == 16) {
    choice.showPartner = true;
    choice.direction = n == 15 ? QStringLiteral("移動→先") : QStringLiteral("移動←元");
  }
  const FileLines f = readLines(book, kMenuFile);
  // An unreadable menu still gives the number and the transfer fields, only with no products, and
  // reports no problem.
  if (!f.ok) return choice;
  const int k = findCategoryLine(f.lines, categoryName, false);
  if (k >= 0) choice.products = menuLineProducts(f.lines[k]);
  return choice;
}

QStringList productSlots(const QStringList& productFields) {
  // A list already 20 or more long is returned unchanged.
  QStringList places = productFields;
  while (places.size() < kProductSlots) places.append(QString());
  return places;
}

QStringList pickedToFront(QStringList places, const QString& product) {
  const qsizetype j = places.indexOf(product);
  if (j < 0) return places;
  // indexOf finds the first matching place; moving it to 0 shifts the places before it one down,
  // so [A,B,C,D] with C picked gives [C,A,B,D].
  places.move(j, 0);
  return places;
}

bool registrationBlocked(const QStringList& places, const QString& product) {
  for (const QString& s : places)
    if (s.contains(product)) return true;
  return false;
}

QStringList registeredToFront(QStringList places, const QString& product) {
  // The list keeps its length: with 20 places, X added to [A..T] gives [X,A..S] and T drops out.
  places.prepend(product);
  places.removeLast();
  return places;
}

QString menuLine(const QString& name, const QStringList& places) {
  QString line = name;
  // Empty places still add their comma, so a line of 20 places always holds 20 commas after the
  // name.
  for (const QString& s : places) line += QLatin1Char(',') + s;
  return line;
}

ProductUpdate learnPickedProduct(const ledger::Book& book, const QString& categoryName, const QString& product, Problems& problems) {
  ledger::Operation op(book, QStringLiteral("品目の学習 %1").arg(product));
  ProductUpdate result;
  const MenuRead menu = readMenu(book, problems);
  if (!menu.ok) return result;
  // The last matching line is taken, unlike chooseCategory, which takes the first.
  const int k = findCategoryLine(menu.lines, categoryName, true);
  if (k < 0) return result;
  const QStringList places = productSlots(menuLineProducts(menu.lines[k]));
  // listed is set as soon as the line is found, so a product missing from the line still shows the
  // current places.
  result.listed = true;
  result.places = places;
  // A product that is no longer in the line (the menu was changed meanwhile): nothing to learn.
  if (product.isEmpty() || !places.contains(product)) return result;
  result.places = pickedToFront(places, product);
  result.written = rewriteMenu(book, menu.lines, k, result.places, problems);
  if (!result.written) result.places = places;
  return result;
}

ProductUpdate registerProduct(const ledger::Book& book, const QString& categoryName, const QString& product, Problems& problems) {
  ledger::Operation op(book, QStringLiteral("品目の登録 %1").arg(product));
  ProductUpdate result;
  // These checks come before the menu is read, so a refusal leaves the file unread and unwritten.
  if (categoryName.isEmpty()) {
    result.message = QStringLiteral("項目を選んでから登録してください");
    return result;
  }
  if (product.isEmpty()) {
    result.message = QStringLiteral("登録する品目を入力してください");
    return result;
  }
  if (const QString p = productTextProblem(product); !p.isEmpty()) {
    result.message = p;
    return result;
  }
  const MenuRead menu = readMenu(book, problems);
  if (!menu.ok) return result;
  const int k = findCategoryLine(menu.lines, categoryName, true);
  if (k < 0) {
    result.message = QStringLiteral("項目「%1」がmenuna.datにありません").arg(categoryName);
    return result;
  }
  const QStringList places = productSlots(menuLineProducts(menu.lines[k]));
  // A blocked registration leaves listed false and places empty.
  if (registrationBlocked(places, product)) {
    result.blocked = true;
    return result;
  }
  result.listed = true;
  result.places = registeredToFront(places, product);
  result.written = rewriteMenu(book, menu.lines, k, result.places, problems);
  if (!result.written) result.places = places;
  return result;
}

}  // namespace entry
