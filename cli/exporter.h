#pragma once
// The book as an hledger journal or as CSV.
#include <QByteArray>
#include <QString>
#include <optional>
#include "ledger/book.h"

namespace cli {

struct ExportRange {
  std::optional<int> from;  // month indexes (ledger::YearMonth::index), both ends included
  std::optional<int> to;
};

// An hledger journal: one transaction per entry, a transfer pair as one transaction between the
// two accounts, opening balances from each account's first exported carry-over. UTF-8.
QString exportJournal(const ledger::Book& book, const ExportRange& range);

// CSV (RFC 4180, CR LF): date, account, category, product, amount (spending negative), with a
// header row; each account's first exported month begins with its carry-over as a row of
// category "繰越". UTF-8 with a byte order mark, so that a spreadsheet opens it as it is.
QByteArray exportCsv(const ledger::Book& book, const ExportRange& range);

}  // namespace cli
