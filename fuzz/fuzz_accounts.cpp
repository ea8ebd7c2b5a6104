// The account list over any file content: every name found by its number maps back to it.
#include "fuzz/fuzz_common.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text;
  if (!fuzz::decoded(data, size, &text)) return 0;
  const ledger::AccountList list = ledger::AccountList::fromLines(ledger::splitLines(text));
  fuzz::require(list.withCash().size() == list.count() + 1);
  for (int n = 0; n < 100; ++n) {
    const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    const QString name = list.nameOf(number);
    if (name.isEmpty()) continue;
    const auto back = list.numberOf(name);
    fuzz::require(back.has_value());
    fuzz::require(list.nameOf(*back) == name);
  }
  (void)list.numberOf(text);
  return 0;
}
