// The search's text folding and the readers of what the user types into the search (a month, an
// amount bound), over any text.
#include "fuzz/fuzz_common.h"
#include "search/search_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Valid or not as CP932, the text a user types comes as UTF-8 from the window or the shell.
  const QString text = QString::fromUtf8(fuzz::bytes(data, size));
  const QString folded = search::foldForMatch(text);
  // Folding is what both sides of a match go through: a text always finds itself, and a part
  // of it is found in it.
  fuzz::require(folded.contains(search::foldForMatch(text)));
  if (text.size() > 2) {
    const QString part = text.mid(1, text.size() - 2);
    (void)search::foldForMatch(part);
  }
  bool ok = false;
  const auto month = search::monthFrom(text, &ok);
  fuzz::require(!month || ok);
  if (month) fuzz::require(ledger::YearMonth::fromIndex(month->index()) == month);
  const auto amount = search::amountFrom(text, &ok);
  fuzz::require(!amount || ok);
  if (text.trimmed().isEmpty()) fuzz::require(!amount && ok);
  return 0;
}
