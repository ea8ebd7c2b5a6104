// The field readers of statements over any text: a date read is a real day, an amount read is
// within the ledger's exact range, and a product can stand in a ledger line and is its own
// product.
#include "fuzz/fuzz_common.h"
#include "import/statement.h"
#include "ledger/textchecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(fuzz::bytes(data, size));
  if (const auto date = statement::parseDate(text)) fuzz::require(date->isValid());
  if (const auto amount = statement::parseAmount(text)) {
    fuzz::require(*amount < 1000000000000000LL && *amount > -1000000000000000LL);
    // The plain digits of an amount read back as the same amount.
    fuzz::require(statement::parseAmount(QString::number(*amount)) == amount);
  }
  bool changed = false;
  const QString product = statement::productOf(text, &changed);
  fuzz::require(ledger::productTextProblem(product).isEmpty());
  bool again = true;
  fuzz::require(statement::productOf(product, &again) == product);
  fuzz::require(!again);
  return 0;
}
