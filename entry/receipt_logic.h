#pragma once
// The receipt panel's work on texts and files: a receipt line gathered from the entry fields with
// consumption tax, the total, the amount adjuster, registering all lines into a month, and the
// tax-rate file.
//
// A receipt line is "category,product,amount" with the amount a whole number in the
// blank-or-minus form ("3,パン, 105").
#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace entry {

// The range of the amount adjuster VScroll4 (its top end is the larger value).
inline constexpr int kAdjusterMin = -32767;
inline constexpr int kAdjusterMax = 32767;

// The amount with tax: Int((rate + 100) × amount / 100) in double precision, evaluated in that
// order and rounded down (towards minus infinity). 100 at 5 → 105, 198 → 207, −198 → −208.
double taxedAmount(double amount, double rate);

// The rate a line gathered now gets: the number in the rate box when tax is added, else 0.
double effectiveTaxRate(bool addTax, const QString& rateText);

// The receipt line of a category, a product and a whole amount.
QString receiptLineText(const QString& category, const QString& product, double amount);

// The outcome of gathering the entry fields.
struct GatheredLine {
  QString line;     // the receipt line to add; empty when nothing is added
  QString refusal;  // why the entry cannot go onto the receipt (for the user); empty otherwise
};

// Builds the receipt line from the entry fields (category number, product, amount) with tax.
// An empty field gives nothing and no refusal. Refused with a reason: a transfer category
// (15 or 16: a receipt line has no partner account), a product the ledger cannot hold (comma,
// line break, "繰越", ">" "<", characters outside CP932), a category text with a comma, line
// break or such a character, an amount expression of more than 20 terms (left unevaluated in
// the amount field) and an amount too large to be a number.
GatheredLine gatherReceiptLine(const QString& category, const QString& product, const QString& amount, bool addTax,
                               const QString& rateText);

// The fields of a receipt line, split at its commas (entries 0 to 4, unused ones empty).
QStringList receiptFields(const QString& line);

// The sum of the amounts of the receipt lines.
double receiptTotal(const QStringList& lines);
// The text of the total label: the sum in the blank-or-minus form followed by "円" (" 0円").
QString receiptTotalText(const QStringList& lines);

// What a selected line gives the adjuster: its amount rounded to a whole number, or, when the
// amount lies outside the adjuster's range, no value and the reason for the user.
struct AdjusterLoad {
  std::optional<int> value;
  QString refusal;
};
AdjusterLoad adjusterValueFor(const QString& line);

// The receipt line with its amount replaced by the adjuster's value.
QString adjustedReceiptLine(const QString& line, int value);

// The month ledger lines of the receipt lines, all dated MM + DD of the month and day:
// MM + DD + product + "," + category + "," + amount (the amount keeps its leading blank).
QStringList receiptLedgerLines(const QStringList& receiptLines, const ledger::YearMonth& month, const QString& day);

// The outcome of registering a receipt.
struct ReceiptRegistration {
  enum class Outcome {
    Registered,  // the lines are in the month file and the account is rolled forward
    Refused,     // nothing written; `message` says why
    WriteFailed  // nothing appended; the reasons are in the problems
  };
  Outcome outcome = Outcome::Refused;
  QString message;
};

// Registers every receipt line into the month file of the account at `accountPosition` (its
// place in the account selector; −1 when none is chosen) for the month, all on `day`. Refuses a
// month after this month ("先の年月の処理はできません"), no account, no month (the typed year and
// month name none, such as month 00 or 13), and a day that is empty or not 01 to 31, writing
// nothing. Otherwise appends all lines in one atomic
// step (a missing month file starts from the balance brought forward; an empty receipt writes
// nothing) and then rolls the account forward once.
ReceiptRegistration registerReceipt(const ledger::Book& book, int accountPosition,
                                    const std::optional<ledger::YearMonth>& month, const QString& day,
                                    const QStringList& receiptLines,
                                    ledger::Problems& problems);

// Writes the rate box's text as the one line of "shohizei.txt". Refuses a text the file cannot
// hold (characters outside CP932) and reports a failed write; returns the message for the user,
// or an empty text when the rate was saved.
QString saveTaxRate(const ledger::Book& book, const QString& rateText);

}  // namespace entry
