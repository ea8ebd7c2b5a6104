// The category menu over any file content.
#include "fuzz/fuzz_common.h"
#include "ledger/categorymenu.h"
#include "ledger/datastore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text;
  if (!fuzz::decoded(data, size, &text)) return 0;
  const ledger::CategoryMenu menu = ledger::CategoryMenu::fromLines(ledger::splitLines(text));
  const QStringList names = menu.names();
  fuzz::require(names.size() == menu.count());
  // The loop asks for 0 and for count and count+1, so nameOf and productsOf must cope with numbers
  // at and past both ends of the menu.
  for (int n = 0; n <= menu.count() + 1; ++n) {
    (void)menu.nameOf(n);
    (void)menu.productsOf(n);
  }
  for (const QString& name : names) {
    // A name may stand on more than one menu line, so both its first and its last line are looked
    // up.
    const int first = menu.lineOf(name, false);
    const int last = menu.lineOf(name, true);
    // An empty name is allowed to go unfound; any other listed name must be found, with its first
    // line no later than its last.
    fuzz::require(name.isEmpty() || (first >= 0 && first <= last));
    (void)ledger::isTransferCategory(name);
    (void)ledger::isSpendingCategory(name);
  }
  return 0;
}
