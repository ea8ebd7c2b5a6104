// The field reader over month files: any decoded text must read without crashing, and what it
// reads must agree with itself (each entry's fields come from one line).
#include "fuzz/fuzz_common.h"
#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerops.h"
#include "ledger/rollforward.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text;
  if (!fuzz::decoded(data, size, &text)) return 0;
  const ledger::LedgerRead read = ledger::entriesFromText(text);
  (void)ledger::monthNet(read.entries);
  for (const QString& line : ledger::splitLines(text)) {
    const QStringList fields = ledger::readFields(line);
    (void)ledger::firstField(line);
    (void)ledger::isIncomeCategory(fields.value(1));
  }
  // A month that passes the roll-forward's check is rewritten with a new carry-over amount; the
  // rewritten month must pass the same check and its net must be the one the rewrite reports.
  if (!ledger::unreadableLineProblem(QStringLiteral("G002405.D20"), text).isEmpty()) return 0;
  ledger::MonthRead month;
  month.name = QStringLiteral("G002405.D20");
  month.exists = true;
  month.ok = true;
  month.bytes = fuzz::bytes(data, size);
  for (const ledger::LedgerLine& e : read.entries) month.entries.append(ledger::EntryValue::of(e));
  const ledger::CarryRewrite r = ledger::rewriteCarryOver(month, *ledger::YearMonth::fromTexts("24", QStringLiteral("05")), 1234);
  QString back;
  fuzz::require(ledger::decodeCp932(r.bytes, &back));
  fuzz::require(ledger::unreadableLineProblem(QStringLiteral("G002405.D20"), back).isEmpty());
  fuzz::require(ledger::monthNet(ledger::entriesFromText(back).entries) == r.net);
  return 0;
}
