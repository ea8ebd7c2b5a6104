#pragma once
// One line of a month ledger file "GaaYYMM.d20": three comma-separated fields,
//   f1  MM + DD + product (the carry-over line's ends with "繰越"),
//   f2  the category number as text (1 income, 15 transfer out, 16 transfer in),
//   f3  the amount as text.
// A transfer line carries a mark and the other account's name after its product: ">" + name on
// the sending side (category 15), "<" + name on the receiving side (16). Its partner line in the
// other account's file of the same month has the same date, product and amount, the opposite
// mark followed by the sending (or receiving) account's name, and the opposite category.
//
// Also the field scan every reader of these files shares: a field begins after any blanks; a
// field that begins with a double quote runs to the next double quote (over line ends too) and
// whatever follows that quote up to the comma or line end is passed over; any other field ends
// at the next comma or line end.
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "ledger/yearmonth.h"

namespace ledger {

struct AccountList;

// ---- The field scan ----

inline bool isFieldBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
inline bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The position of the first character at or after `at` that is not a blank.
inline qsizetype skipBlanks(QStringView text, qsizetype at) {
  while (at < text.size() && isFieldBlank(text[at])) ++at;
  return at;
}

// One field as the scan finds it.
struct FieldSpan {
  qsizetype begin = 0;  // the first character of the field's text (after an opening quote)
  qsizetype size = 0;   // the length of that text
  bool quoted = false;  // the field begins with a double quote
  bool closed = true;   // false: quoted, and no closing quote before the end of the text
  qsizetype end = 0;    // where the scan stopped: at the comma or line end after the field, or
                        // at the end of the text
};

// Scans the field that begins at `at`, a position that skipBlanks has passed (the caller
// handles an empty or line-ending rest itself). Takes no copy of the text.
FieldSpan scanField(QStringView text, qsizetype at);

// Whether a field of a one-line text begins with a double quote that the line does not close.
// Read as part of a file, such a field runs on over the line end into the lines that follow.
bool opensQuote(QStringView line);

// Where the amount field of a one-line text begins: just after the comma that ends its second
// field, as the scan finds the fields (a comma inside quotes does not count). -1 when the line
// has fewer than three fields.
qsizetype amountFieldStart(QStringView line);

// ---- The ledger line ----

// Category numbers with a meaning of their own.
inline constexpr int kIncomeCategory = 1;
inline constexpr int kTransferOutCategory = 15;
inline constexpr int kTransferInCategory = 16;

// Category predicates, on the category text read by number reading.
bool isIncomeCategory(QStringView categoryText);    // 1 or 16: counts as income for the balance
bool isTransferCategory(QStringView categoryText);  // 15 or 16
bool isSpendingCategory(QStringView categoryText);  // a whole number from 2 to 14
inline bool isIncomeCategory(const QString& categoryText) { return isIncomeCategory(QStringView(categoryText)); }
inline bool isTransferCategory(const QString& categoryText) { return isTransferCategory(QStringView(categoryText)); }
inline bool isSpendingCategory(const QString& categoryText) { return isSpendingCategory(QStringView(categoryText)); }

struct LedgerLineView;

// One ledger line as read (the texts of its three fields) or as it is to be written.
struct LedgerLine {
  QString f1;  // MM + DD + product
  QString f2;  // category number
  QString f3;  // amount

  // The day: the third and fourth characters of the first field.
  QString day() const { return f1.mid(2, 2); }
  // The product: the first field from its fifth character (with a transfer's mark and name).
  QString product() const { return f1.mid(4); }
  // Whether this is a carry-over line.
  bool isCarryOver() const;
  // The line as written into a month file: the fields joined by commas, without a line end.
  QString text() const {
    // One allocation for the whole line: the import forms thousands of lines at once.
    QString line;
    line.reserve(f1.size() + f2.size() + f3.size() + 2);
    line.append(f1).append(QLatin1Char(',')).append(f2).append(QLatin1Char(',')).append(f3);
    return line;
  }
  // The same line as views into these fields.
  LedgerLineView view() const;
};

// A ledger line as views into a decoded text (LineReader in ledger/fieldreader.h): what the
// whole-book readers take, without a string of its own per field. Valid while the text is.
struct LedgerLineView {
  QStringView f1;
  QStringView f2;
  QStringView f3;

  // The day: the third and fourth characters of the first field.
  QStringView day() const { return f1.mid(2, 2); }
  // The product: the first field from its fifth character (with a transfer's mark and name).
  QStringView product() const { return f1.mid(4); }
  // Whether this is a carry-over line.
  bool isCarryOver() const;
  // The line with texts of its own.
  LedgerLine toLine() const { return LedgerLine{f1.toString(), f2.toString(), f3.toString()}; }
};

inline LedgerLineView LedgerLine::view() const { return LedgerLineView{f1, f2, f3}; }

// Reads one line of a month file (without its line end); empty when it does not hold exactly
// three fields.
std::optional<LedgerLine> readLedgerLine(const QString& line);

// The carry-over line of the month with the balance text: MM + "01繰越,1," + balance.
QString carryOverLine(const YearMonth& month, const QString& balanceText);

// Whether the first field of a ledger line marks the carry-over line (it ends with "繰越").
bool isCarryOverField(QStringView f1);
inline bool isCarryOverField(const QString& f1) { return isCarryOverField(QStringView(f1)); }

// ---- Transfers ----

// The side of a transfer a line stands on.
enum class Transfer {
  Out,  // category 15, mark ">"
  In,   // category 16, mark "<"
};

// The side of a transfer line by its category text: Out when it reads as 15, In otherwise (the
// caller has found it to be a transfer).
Transfer transferSide(QStringView categoryText);
inline Transfer transferSide(const QString& categoryText) { return transferSide(QStringView(categoryText)); }
Transfer oppositeSide(Transfer side);
QChar transferMark(Transfer side);
// "15" or "16".
QString transferCategoryText(Transfer side);

// A product split at a transfer mark.
struct TransferMark {
  bool found = false;
  Transfer side = Transfer::Out;  // the mark found
  QString product;                // the text before the mark (all of it when there is none)
  QString accountName;            // the text after the mark: the other account's name
};

// Splits a product (the first field without MMDD) at its first mark of `side`, or at its first
// mark of either side when no side is given. The account name is all that follows that mark,
// further marks included.
TransferMark splitTransferMark(QStringView product, std::optional<Transfer> side = std::nullopt);
inline TransferMark splitTransferMark(const QString& product, std::optional<Transfer> side = std::nullopt) {
  return splitTransferMark(QStringView(product), side);
}

// The first field of a transfer line: MMDD + product + the side's mark + the other account's
// name.
QString transferFirstField(const QString& mmdd, const QString& product, Transfer side, const QString& otherAccountName);

// The partner line of a transfer line on side `side` in the account named `ownName`: the same
// MMDD, product and amount, the opposite mark followed by ownName, and the opposite category
// ("16" for a 15 line, "15" for a 16 line).
LedgerLine partnerLine(const QString& mmdd, const QString& product, Transfer side, const QString& ownName,
                       const QString& amount);

// What a transfer line says about its partner.
struct TransferPartner {
  Transfer side = Transfer::Out;   // the line's own side, by its category
  bool hasMarker = false;          // the product holds the mark of that side
  QString product;                 // the product before the mark
  QString accountName;             // the other account's name, after the mark
  std::optional<QString> account;  // its number in the account list ("00" for cash); empty when
                                   // the name names no account
};

// The partner of a transfer line with this product (the first field without MMDD) and category
// text, its account looked up in `accounts`.
TransferPartner transferPartnerOf(QStringView product, QStringView categoryText, const AccountList& accounts);
inline TransferPartner transferPartnerOf(const QString& product, const QString& categoryText, const AccountList& accounts) {
  return transferPartnerOf(QStringView(product), QStringView(categoryText), accounts);
}

// Whether a line of the other account's month file is exactly the expected partner line: the
// same first field, and a category and an amount of the same value.
bool isPartnerLine(const LedgerLineView& line, const LedgerLine& expected);
inline bool isPartnerLine(const LedgerLine& line, const LedgerLine& expected) {
  return isPartnerLine(line.view(), expected);
}

// The index of the last of `lines` that is exactly the expected partner line; empty when none is.
std::optional<int> findPartnerLine(const QList<LedgerLine>& lines, const LedgerLine& expected);

}  // namespace ledger
