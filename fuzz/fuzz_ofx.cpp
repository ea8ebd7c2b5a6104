// The OFX statement reader (libofx behind it) over any bytes that look like OFX: it refuses with
// a message or gives lines; every line it takes has a real day and an amount.
#include "fuzz/fuzz_common.h"
#include "import/statement.h"
#include "ledger/textchecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray in = fuzz::bytes(data, size);
  if (statement::formatOf(in) != statement::Format::Ofx) return 0;
  const statement::Statement st = statement::readStatement(in);
  fuzz::require(st.format == statement::Format::Ofx);
  if (!st.ok) fuzz::require(!st.error.isEmpty());
  for (const statement::Line& line : st.lines) {
    if (line.problem.isEmpty()) {
      fuzz::require(line.date.isValid());
      fuzz::require(line.amount > 0);
    }
    fuzz::require(ledger::productTextProblem(statement::productOf(line.description)).isEmpty());
  }
  // LEDGERBAL gives a balance only on a real day.
  if (st.closing) fuzz::require(st.closing->date.isValid());
  return 0;
}
