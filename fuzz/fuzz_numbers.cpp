// Number reading, the number forms and the amount expressions over any text.
#include <cmath>

#include "fuzz/fuzz_common.h"
#include "ledger/helpers.h"
#include "ledger/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(fuzz::bytes(data, size));
  const double v = ledger::numberReading(text);
  fuzz::require(std::isfinite(v));
  double result = 0.0;
  if (ledger::evaluateExpression(result, text) && ledger::amountValueProblem(result).isEmpty()) {
    // An amount that is taken reads back from its written form as the same number.
    const QString written = ledger::blankOrMinus(result);
    fuzz::require(ledger::amountTextProblem(written).isEmpty());
    if (result == std::trunc(result)) fuzz::require(ledger::numberReading(written) == result);
  }
  (void)ledger::amountTextProblem(text);
  (void)ledger::printForm(v);
  return 0;
}
