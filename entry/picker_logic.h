#pragma once
// The category and product pickers of the entry panel: the products of a category, the product
// learning (the picked product moves to the front of its category's menu line) and the
// registration of a typed product.
#include <QString>
#include <QStringList>

#include "ledger/problems.h"
#include "ledger/book.h"

namespace entry {

// The number of product places a rewritten menu line holds.
inline constexpr int kProductSlots = 20;

// What choosing a category shows.
struct CategoryChoice {
  QString number;           // the category number text (Text3)
  QStringList products;     // the product fields of the category's line, empty ones included
  bool showPartner = false; // a transfer category: the partner selector is shown
  QString direction;        // "移動→先" (15), "移動←元" (16), else empty
};

// The category chosen at `position` (0-based) of the category list, named `categoryName`.
// The products come from the first menu line of that category; no line gives no products.
CategoryChoice chooseCategory(const ledger::Book& book, int position, const QString& categoryName);

// The line of the menu that belongs to a category: a line whose name (the text before its
// first comma) is the category name; failing that, a line that begins with the name. `last`
// takes the last such line, else the first. -1 when no line belongs to it (or the name is empty).
int findCategoryLine(const QStringList& menuLines, const QString& categoryName, bool last);

// The product places of a menu line's product fields: the fields in order, padded with empty
// places up to 20. A line with more than 20 products keeps all of them.
QStringList productSlots(const QStringList& productFields);

// The places after `product` was picked: it moves to the first place, the places before its old
// place move one down, the rest stay. Unchanged when the product is in no place.
QStringList pickedToFront(QStringList places, const QString& product);

// Whether a registration of `product` is blocked: some place already contains it, as a whole
// or as a part ("菓子パン" blocks "パン").
bool registrationBlocked(const QStringList& places, const QString& product);

// The places after registering `product`: it goes first, every place moves one down and the
// last place drops out.
QStringList registeredToFront(QStringList places, const QString& product);

// A menu line: the category name, then every slot after a comma.
QString menuLine(const QString& name, const QStringList& places);

// The outcome of a product pick or a registration.
struct ProductUpdate {
  bool written = false;   // the category menu was rewritten
  bool blocked = false;   // registration: the product is already in the list; nothing changed
  bool listed = false;    // `places` holds the list to show
  QStringList places;      // the product list to show afterwards
  QString message;        // a refusal to show the user (with a beep), empty when none
};

// learnProduct: moves the picked product to the front of the category's (last) menu line and
// rewrites the menu. A product that is not in the line leaves the menu as it is.
ProductUpdate learnPickedProduct(const ledger::Book& book, const QString& categoryName, const QString& product, ledger::Problems& problems);

// Registration ("登録"): puts a typed product first in the category's (last) menu line and
// rewrites the menu. Refused with a message when no category is chosen, the category has no
// line, or the product would break the menu or a ledger line; nothing happens when the list
// already contains it.
ProductUpdate registerProduct(const ledger::Book& book, const QString& categoryName, const QString& product, ledger::Problems& problems);

}  // namespace entry
