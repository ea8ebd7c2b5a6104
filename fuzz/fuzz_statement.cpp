// The CSV statement reader over any bytes: found by the header or with columns taken from the
// first bytes. Every line it takes has a real day and an amount, and its description becomes
// a product a ledger line can hold.
#include "fuzz/fuzz_common.h"
#include "import/statement.h"
#include "ledger/textchecks.h"

namespace {

void checkLines(const statement::Statement& st) {
  int previous = 0;
  for (const statement::Line& line : st.lines) {
    fuzz::require(line.number > previous);
    previous = line.number;
    if (line.problem.isEmpty()) {
      fuzz::require(line.date.isValid());
      fuzz::require(line.amount > 0);
    }
    fuzz::require(line.amount >= 0);
    bool changed = false;
    const QString product = statement::productOf(line.description, &changed);
    fuzz::require(ledger::productTextProblem(product).isEmpty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray in = fuzz::bytes(data, size);
  // The OFX reader has a target of its own (fuzz_ofx): it goes through a file and libofx.
  if (statement::formatOf(in) != statement::Format::Csv) return 0;
  const statement::Statement st = statement::readStatement(in);
  if (!st.ok) fuzz::require(!st.error.isEmpty());
  checkLines(st);
  // A closing balance is the balance after a line that was read, on that line's day.
  if (st.closing) fuzz::require(st.closing->date.isValid());
  // A statement is read by its header's names, or by columns found from its rows, which the
  // user is told of.
  if (st.ok) fuzz::require(st.headerRecognised || (st.columnsGuessed && !st.columnsNote.isEmpty()));
  // Picked columns, from the first byte: date, description, and out/in or one amount.
  if (size > 0) {
    const int pick = data[0];
    statement::Columns c;
    c.date = pick & 3;
    c.description = (pick >> 2) & 3;
    if (pick & 0x80) {
      c.amount = (pick >> 4) & 3;
    } else {
      c.out = (pick >> 4) & 3;
      c.in = ((pick >> 4) + 1) & 3;
    }
    const statement::Statement picked = statement::readStatement(in, c);
    if (!picked.ok) fuzz::require(!picked.error.isEmpty());
    checkLines(picked);
  }
  return 0;
}
