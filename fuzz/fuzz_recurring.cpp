// The recurring list "ikaktu.txt" over any file content: a line the run takes must give ledger
// lines that read back as one three-field record each, in a month file of their own.
#include "fuzz/fuzz_common.h"
#include "ledger/datastore.h"
#include "ledger/ledgerops.h"
#include "recurring/recurring_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text;
  if (!fuzz::decoded(data, size, &text)) return 0;
  for (const QString& line : ledger::splitLines(text)) {
    recurring::ListEntry e;
    if (!recurring::parseListLine(line, &e).isEmpty()) continue;
    const QString month = QStringLiteral("0501繰越,1,0\r\n") + recurring::accountLedgerLine(e, *ledger::YearMonth::fromTexts("24", QStringLiteral("05"))) +
                          QStringLiteral("\r\n");
    fuzz::require(ledger::unreadableLineProblem(QStringLiteral("G002405.D20"), month).isEmpty());
    if (e.transfer) {
      const QString partner = recurring::partnerLedgerLine(e, *ledger::YearMonth::fromTexts("24", QStringLiteral("05"))) + QStringLiteral("\r\n");
      fuzz::require(ledger::unreadableLineProblem(QStringLiteral("G012405.D20"), partner).isEmpty());
    }
  }
  return 0;
}
