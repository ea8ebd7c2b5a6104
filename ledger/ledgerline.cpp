/*
 * Implements the comma-and-quote field scan, the category and carry-over tests on ledger lines,
 * and transfer marks with their partner lines. scanField is the one primitive: opensQuote and
 * amountFieldStart walk a line by alternating skipBlanks and scanField, stepping one past each
 * field's end. The transfer helpers build on one another: transferSide picks the side from the
 * category, splitTransferMark cuts the product at that side's mark, and partnerLine and
 * findPartnerLine form and locate the matching line in the other account's file.
 */
#include "ledger/ledgerline.h"

#include "ledger/accounts.h"
#include "ledger/fieldreader.h"
#include "ledger/numbers.h"

namespace ledger {

FieldSpan scanField(QStringView text, qsizetype at) {
  const qsizetype n = text.size();
  FieldSpan f;
  qsizetype i = at;
  if (at < n && text[at] == QLatin1Char('"')) {
    f.quoted = true;
    f.begin = at + 1;
    // indexOf does not stop at line ends, so a quoted field can run over them.
    const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
    // No closing quote: the field takes the rest of the text and is flagged open, which opensQuote
    // reports.
    if (close < 0) {
      f.closed = false;
      f.size = n - f.begin;
      f.end = n;
      return f;
    }
    f.size = close - f.begin;
    // Text between the closing quote and the comma is passed over by the loop below but not
    // counted in size.
    i = close + 1;
  } else {
    f.begin = at;
  }
  while (i < n && text[i] != QLatin1Char(',') && !isLineEnd(text[i])) ++i;
  // Unquoted "ab,c" from 0: the loop stops at 2, so size 2 and end 2.
  if (!f.quoted) f.size = i - at;
  f.end = i;
  return f;
}

bool opensQuote(QStringView line) {
  if (!line.contains(QLatin1Char('"'))) return false;  // only a quoted field can be left open
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    i = skipBlanks(line, i);
    if (i >= n) break;
    const FieldSpan f = scanField(line, i);
    if (!f.closed) return true;
    // When end is a line-end character, this steps past it too.
    i = f.end + 1;  // past the comma (or the end)
  }
  return false;
}

qsizetype amountFieldStart(QStringView line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  for (int field = 0; field < 2; ++field) {
    i = skipBlanks(line, i);
    if (i >= n) return -1;
    const FieldSpan f = scanField(line, i);
    // Each of the first two fields must be closed and followed by a comma; "0101x,1,500" gives
    // commas at 5 and 7, so the result is 8.
    if (!f.closed || f.end >= n || line[f.end] != QLatin1Char(',')) return -1;
    i = f.end + 1;  // the comma
  }
  return i;
}

bool isIncomeCategory(QStringView categoryText) {
  const double c = numberReading(categoryText);
  return c == kIncomeCategory || c == kTransferInCategory;
}

bool isTransferCategory(QStringView categoryText) {
  const double c = numberReading(categoryText);
  return c == kTransferOutCategory || c == kTransferInCategory;
}

bool isSpendingCategory(QStringView categoryText) {
  const double c = numberReading(categoryText);
  // The cast check rejects fractions: a reading of 3.5 casts to 3 and fails.
  return c >= 2 && c <= 14 && c == static_cast<int>(c);
}

bool LedgerLine::isCarryOver() const { return isCarryOverField(f1); }
bool LedgerLineView::isCarryOver() const { return isCarryOverField(f1); }

std::optional<LedgerLine> readLedgerLine(const QString& line) {
  QStringList fields = readFields(line);
  if (fields.size() != 3) return std::nullopt;
  return LedgerLine{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

QString carryOverLine(const YearMonth& month, const QString& balanceText) {
  // With mm "05" and balance "1200" this gives "0501繰越,1,1200".
  return month.mm() + QStringLiteral("01繰越,1,") + balanceText;
}

bool isCarryOverField(QStringView f1) { return f1.endsWith(u"繰越"); }

Transfer transferSide(QStringView categoryText) {
  // Any reading other than 15 counts as In.
  return numberReading(categoryText) == kTransferOutCategory ? Transfer::Out : Transfer::In;
}

Transfer oppositeSide(Transfer side) { return side == Transfer::Out ? Transfer::In : Transfer::Out; }

QChar transferMark(Transfer side) { return side == Transfer::Out ? QLatin1Char('>') : QLatin1Char('<'); }

QString transferCategoryText(Transfer side) {
  return side == Transfer::Out ? QStringLiteral("15") : QStringLiteral("16");
}

TransferMark splitTransferMark(QStringView product, std::optional<Transfer> side) {
  TransferMark m;
  qsizetype at = -1;
  // The loop ends at the first accepted mark; with side Out a '<' is passed over, and with no side
  // both are accepted.
  for (qsizetype i = 0; i < product.size() && at < 0; ++i) {
    const QChar c = product[i];
    if (c == QLatin1Char('>') && side != Transfer::In) {
      at = i;
      m.side = Transfer::Out;
    } else if (c == QLatin1Char('<') && side != Transfer::Out) {
      at = i;
      m.side = Transfer::In;
    }
  }
  if (at < 0) {
    m.product = product.toString();
    return m;
  }
  m.found = true;
  m.product = product.left(at).toString();
  // Everything after the mark, further marks included.
  m.accountName = product.mid(at + 1).toString();
  return m;
}

QString transferFirstField(const QString& mmdd, const QString& product, Transfer side, const QString& otherAccountName) {
  return mmdd + product + transferMark(side) + otherAccountName;
}

LedgerLine partnerLine(const QString& mmdd, const QString& product, Transfer side, const QString& ownName,
                       const QString& amount) {
  const Transfer other = oppositeSide(side);
  // For side Out and ownName "A" the partner's first field is mmdd + product + "<A" with category
  // "16".
  return LedgerLine{transferFirstField(mmdd, product, other, ownName), transferCategoryText(other), amount};
}

TransferPartner transferPartnerOf(QStringView product, QStringView categoryText, const AccountList& accounts) {
  TransferPartner p;
  p.side = transferSide(categoryText);
  const TransferMark m = splitTransferMark(product, p.side);
  if (!m.found) return p;
  p.hasMarker = true;
  p.product = m.product;
  p.accountName = m.accountName;
  // Empty when accounts knows no such name.
  p.account = accounts.numberOf(p.accountName);
  return p;
}

bool isPartnerLine(const LedgerLineView& line, const LedgerLine& expected) {
  // The first field must match as text; category and amount match by number reading, so different
  // spellings of the same value agree.
  return line.f1 == expected.f1 && numberReading(line.f2) == numberReading(expected.f2) &&
         numberReading(line.f3) == numberReading(expected.f3);
}

std::optional<int> findPartnerLine(const QList<LedgerLine>& lines, const LedgerLine& expected) {
  std::optional<int> found;
  for (int i = 0; i < lines.size(); ++i)
    if (isPartnerLine(lines[i], expected)) found = i;
  return found;
}

}  // namespace ledger
