#include "entry/receipt_logic.h"

#include <cmath>

#include "ledger/newentry.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

using namespace ledger;

namespace entry {

namespace {

// The number of fields a receipt line is split into (entries 0 to 4).
constexpr int kReceiptFieldCount = 5;

}  // namespace

double taxedAmount(double amount, double rate) {
  // The order of operations matters for the rounding: (r + 100) × a first, then / 100.
  const double scaled = (rate + 100.0) * amount;
  return std::floor(scaled / 100.0);
}

double effectiveTaxRate(bool addTax, const QString& rateText) { return addTax ? numberReading(rateText) : 0.0; }

QString receiptLineText(const QString& category, const QString& product, double amount) {
  return category + QLatin1Char(',') + product + QLatin1Char(',') + blankOrMinus(amount);
}

GatheredLine gatherReceiptLine(const QString& category, const QString& product, const QString& amount, bool addTax,
                               const QString& rateText) {
  if (category.isEmpty() || product.isEmpty() || amount.isEmpty()) return {};
  if (isTransferCategory(category))
    return {QString(), QStringLiteral("口座間移動（項目15・16）はレシートに入れられません。新規入力で相手口座を選んで入力してください")};
  if (const QString p = fieldTextProblem(category, QStringLiteral("項目番号")); !p.isEmpty()) return {QString(), p};
  if (const QString p = productTextProblem(product); !p.isEmpty()) return {QString(), p};
  // An expression the amount field refused to evaluate is still in it; reading its first
  // number would put a wrong amount on the receipt.
  if (double ignored = 0.0; !evaluateExpression(ignored, amount)) return {QString(), tooManyTermsMessage()};
  if (const QString p = amountTextProblem(amount); !p.isEmpty()) return {QString(), p};
  const double taxed = taxedAmount(numberReading(amount), effectiveTaxRate(addTax, rateText));
  if (const QString p = amountValueProblem(taxed); !p.isEmpty()) return {QString(), p};
  return {receiptLineText(category, product, taxed), QString()};
}

QStringList receiptFields(const QString& line) {
  QStringList fields(kReceiptFieldCount);
  splitAtCommas(line, fields);
  return fields;
}

double receiptTotal(const QStringList& lines) {
  double total = 0.0;
  for (const QString& line : lines) total += numberReading(receiptFields(line).at(2));
  return total;
}

QString receiptTotalText(const QStringList& lines) { return blankOrMinus(receiptTotal(lines)) + QStringLiteral("円"); }

AdjusterLoad adjusterValueFor(const QString& line) {
  // Amounts on the receipt are whole numbers; one with a fraction goes to the nearest whole
  // number (halves to the even one).
  const double amount = std::nearbyint(numberReading(receiptFields(line).at(2)));
  if (!(amount >= kAdjusterMin && amount <= kAdjusterMax))
    return {std::nullopt, QStringLiteral("この行の金額は%1から%2までの範囲外なので、金額調整では変えられません")
                              .arg(kAdjusterMin)
                              .arg(kAdjusterMax)};
  return {static_cast<int>(amount), QString()};
}

QString adjustedReceiptLine(const QString& line, int value) {
  const QStringList f = receiptFields(line);
  return receiptLineText(f.at(0), f.at(1), value);
}

QStringList receiptLedgerLines(const QStringList& receiptLines, const YearMonth& month, const QString& day) {
  const QString date = month.mm() + day;
  QStringList out;
  out.reserve(receiptLines.size());
  for (const QString& line : receiptLines) {
    const QStringList f = receiptFields(line);
    out.append(LedgerLine{date + f.at(1), f.at(0), f.at(2)}.text());
  }
  return out;
}

ReceiptRegistration registerReceipt(const ledger::Book& book, int accountPosition,
                                    const std::optional<YearMonth>& month, const QString& day,
                                    const QStringList& receiptLines, ledger::Problems& problems) {
  ledger::Operation op(book, QStringLiteral("レシート一括処理 %1%2").arg(month ? month->mm() : QString(), day));
  using Outcome = ReceiptRegistration::Outcome;
  if (month && month->isAfterThisMonth()) return {Outcome::Refused, QStringLiteral("先の年月の処理はできません")};
  if (accountPosition < 0) return {Outcome::Refused, QStringLiteral("口座が選択されていません")};
  // A typed month such as 00 or 13 names no month: its file would stand outside every balance.
  if (!month) return {Outcome::Refused, QStringLiteral("年は2桁の数字、月は01から12で入力してください")};
  if (day.isEmpty()) return {Outcome::Refused, QStringLiteral("日が入力されていません")};
  if (!isTwoDigits(day) || day.toInt() < 1 || day.toInt() > 31)
    return {Outcome::Refused, QStringLiteral("日は2桁の数字（01から31）で入力してください")};

  const QString account = twoDigits(accountPosition);
  // All lines go into the month file together, so a failure cannot leave half a receipt.
  QList<NewLine> posted;
  for (const QString& line : receiptLedgerLines(receiptLines, *month, day)) posted.append(NewLine{account, *month, line});
  if (posted.isEmpty()) {
    rollForward(book, account, *month, problems);
  } else if (!postLines(book, posted, problems)) {
    return {Outcome::WriteFailed, QString()};
  }
  return {Outcome::Registered, QString()};
}

QString saveTaxRate(const ledger::Book& book, const QString& rateText) {
  ledger::Operation op(book, QStringLiteral("消費税率 %1").arg(rateText));
  if (const QString p = encodingProblem(rateText, QStringLiteral("消費税率")); !p.isEmpty())
    return p + QStringLiteral("。税率は保存されませんでした");
  const WriteResult w = writeLines(book, kTaxRateFile, {rateText});
  return w.ok ? QString() : w.error;
}

}  // namespace entry
