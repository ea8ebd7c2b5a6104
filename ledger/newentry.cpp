/*
 * Turns the entry panel's fields into ledger lines and records them. entryFromNames resolves
 * account names, a YYYY-MM-DD date and a category name or number into a NewEntry. recordEntry then
 * checks the month, the required fields and the texts, and forms the line (plus a partner line for
 * categories 15 and 16) through formEntryLines. It hands all lines to postLines together.
 * evaluateAmount and textProblem share evaluateExpression and amountValueProblem, so an amount is
 * judged the same way when the field loses focus and when it is recorded.
 */
#include "ledger/newentry.h"

#include <QDate>
#include <QRegularExpression>

#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"
#include "ledger/rollforward.h"
#include "ledger/textchecks.h"
#include "ledger/journal.h"

using namespace ledger;

namespace ledger {

QString tooManyTermsMessage() {
  return QStringLiteral("金額の式が長すぎます（足し引きする項は20個まで）");
}

// Any failure of evaluateExpression is reported as the too-many-terms message; "300*3+50" gives
// 950, returned as " 950".
std::optional<QString> evaluateAmount(const QString& text, QString* problem) {
  double value = 0.0;
  if (!evaluateExpression(value, text)) {
    if (problem) *problem = tooManyTermsMessage();
    return std::nullopt;
  }
  // An overflow would be written as " inf" and a huge product loses yen in the exponent form.
  if (const QString p = amountValueProblem(value); !p.isEmpty()) {
    if (problem) *problem = p;
    return std::nullopt;
  }
  return blankOrMinus(value);
}

std::optional<EntryLines> formEntryLines(const NewEntry& e) {
  EntryLines lines;
  // Only the exact texts "15" and "16" make a transfer.
  const bool out = e.category == transferCategoryText(Transfer::Out);
  if (out || e.category == transferCategoryText(Transfer::In)) {
    if (e.partnerName.isEmpty()) return std::nullopt;
    // Without a month the date is the day alone. recordEntry discards such lines, because
    // textProblem then refuses the entry.
    const QString date = (e.month ? e.month->mm() : QString()) + e.day;
    const Transfer side = out ? Transfer::Out : Transfer::In;
    lines.transfer = true;
    lines.line = LedgerLine{transferFirstField(date, e.product, side, e.partnerName), e.category, e.amount}.text();
    lines.partnerLine = partnerLine(date, e.product, side, e.accountName, e.amount).text();
    return lines;
  }
  // MM + DD + product, category, amount, made in one allocation: an import forms a line for each
  // of thousands of statement lines.
  QString& line = lines.line;
  // Two characters for MM and one for each of the two commas.
  line.reserve(2 + e.day.size() + e.product.size() + 1 + e.category.size() + 1 + e.amount.size());
  if (e.month) {
    const int m = e.month->month();
    // Writes MM digit by digit: month 3 gives "0" then "3", month 12 gives "1" then "2".
    line.append(QLatin1Char(char('0' + m / 10))).append(QLatin1Char(char('0' + m % 10)));
  }
  line.append(e.day).append(e.product).append(QLatin1Char(',')).append(e.category).append(QLatin1Char(',')).append(e.amount);
  return lines;
}

namespace {

// Checks only the range 01 to 31, not the length of the month; "00" and "32" are refused.
bool isDay(const QString& dd) {
  if (!isTwoDigits(dd)) return false;
  const int d = dd.toInt();
  return d >= 1 && d <= 31;
}

// Why the entry's texts cannot form ledger lines, or empty when they can.
QString textProblem(const NewEntry& e, bool transfer) {
  // Checks run in order and the first problem found is returned. Account names are checked only
  // for transfers, whose lines carry them.
  if (!e.month || !isDay(e.day))
    return QStringLiteral("日付は2桁の数字で入力してください（月は01～12、日は01～31）");
  QString p = productTextProblem(e.product);
  if (p.isEmpty()) p = fieldTextProblem(e.category, QStringLiteral("項目番号"));
  if (p.isEmpty()) p = fieldTextProblem(e.amount, QStringLiteral("金額"));
  if (p.isEmpty()) {
    double value = 0.0;
    // Re-evaluates the amount text, so a field that never lost focus is still checked.
    if (!evaluateExpression(value, e.amount))
      p = tooManyTermsMessage();
    else
      p = amountValueProblem(value);
  }
  if (p.isEmpty() && transfer) {
    p = fieldTextProblem(e.accountName, QStringLiteral("口座名"));
    if (p.isEmpty()) p = fieldTextProblem(e.partnerName, QStringLiteral("移動先・移動元の口座名"));
  }
  return p;
}

}  // namespace

EntryResult recordEntry(const ledger::Book& book, const NewEntry& e, Problems& problems) {
  // The operation lives to the end of the call, so postLines and its roll-forwards run inside it.
  ledger::Operation op(book, QStringLiteral("入力 %1%2%3").arg(e.month ? e.month->mm() : QString(), e.day, e.product));
  using Outcome = EntryResult::Outcome;
  EntryResult r;

  // Only a month after this one is refused here; an empty month falls through to textProblem's
  // date message.
  if (e.month && e.month->isAfterThisMonth()) {
    r.outcome = Outcome::FutureMonth;
    r.message = QStringLiteral("入力は、今月か前の月の分のみです");
    r.beep = true;
    return r;
  }

  // A negative position means no account is picked, which counts as an empty field.
  r.account = e.account < 0 ? QString() : twoDigits(e.account);
  if (r.account.isEmpty() || e.day.isEmpty() || e.product.isEmpty() || e.category.isEmpty() ||
      e.amount.isEmpty()) {
    r.outcome = Outcome::Incomplete;
    r.message = QStringLiteral("未入力項目あり");
    r.clearFields = true;
    return r;
  }

  // Empty only for a transfer whose partner name is empty.
  const std::optional<EntryLines> lines = formEntryLines(e);
  if (!lines) {
    r.outcome = Outcome::NoPartner;
    r.message = QStringLiteral("未入力項目あり");
    r.rebuildGrid = true;
    r.clearFields = true;
    return r;
  }

  // Runs after formEntryLines because it needs to know whether the entry is a transfer.
  if (const QString p = textProblem(e, lines->transfer); !p.isEmpty()) {
    r.outcome = Outcome::Refused;
    r.message = p;
    r.beep = true;
    return r;
  }

  const QString partner = lines->transfer ? twoDigits(e.partner) : QString();
  // A partner name with no partner position is still treated as a missing partner.
  if (lines->transfer && e.partner < 0) {
    r.outcome = Outcome::NoPartner;
    r.message = QStringLiteral("未入力項目あり");
    r.rebuildGrid = true;
    r.clearFields = true;
    return r;
  }

  // The line (and a transfer's partner line) go in as one step before either account rolls
  // forward, so that no half of a pair is left behind.
  r.outcome = Outcome::WriteFailed;
  // The outcome is preset to WriteFailed so the early return below reports it; the grid is rebuilt
  // even then.
  r.rebuildGrid = true;
  // e.month is set here, because textProblem returns empty only when there is a month.
  QList<NewLine> posted{NewLine{r.account, *e.month, lines->line}};
  if (lines->transfer) posted.append(NewLine{partner, *e.month, lines->partnerLine});
  if (!postLines(book, posted, problems)) return r;
  r.outcome = Outcome::Recorded;
  r.clearFields = true;
  return r;
}

NamedEntryResult entryFromNames(const Book& book, const NamedEntry& named) {
  NamedEntryResult out;
  // Returns a copy of `out`, so any flag must be set before calling it.
  auto refuse = [&out](const QString& why) {
    out.refusal = why;
    return out;
  };
  const AccountList accounts = AccountList::read(book);
  const CategoryMenu menu = CategoryMenu::read(book);
  if (!accounts.ok || !menu.ok) {
    out.listsUnreadable = true;
    // When both lists fail, the account list's error is the one shown.
    return refuse(!accounts.ok ? accounts.error : menu.error);
  }
  // The account, as its position in the account picker ("現金" first).
  const auto account = accounts.numberOf(named.account);
  if (!account) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(named.account));

  QDate date = today();
  if (!named.date.isEmpty()) {
    // The pattern refuses forms QDate might still parse, such as a one-digit month or day.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    date = QDate::fromString(named.date, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(named.date).hasMatch() || !date.isValid())
      return refuse(QStringLiteral("日付「%1」は YYYY-MM-DD の形の正しい日付ではありません").arg(named.date));
    if (date.year() < 1990 || date.year() > 2089)
      return refuse(QStringLiteral("日付「%1」: 年は1990～2089の間で指定してください").arg(named.date));
  }

  // The category: a menu name, or its number as the window's number field takes it.
  QString category;
  const bool partnerGiven = !named.partner.isEmpty();
  if (!named.category.isEmpty()) {
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    // A menu name wins over a number. The third name gives "3", and "07" gives "7", dropping the
    // leading zero.
    const int byName = int(menu.names().indexOf(named.category));
    if (byName >= 0)
      category = QString::number(byName + 1);
    else if (digits.match(named.category).hasMatch() && named.category.toInt() >= 1 && named.category.toInt() <= menu.count())
      category = QString::number(named.category.toInt());
    else
      return refuse(QStringLiteral("項目「%1」がありません（menuna.dat）").arg(named.category));
  } else {
    // With no category and no partner, this still yields category 15 without a partner, which
    // recordEntry answers with NoPartner.
    category = QString::number(kTransferOutCategory);
  }
  // These must be the same texts formEntryLines treats as transfers.
  const bool transfer = category == QStringLiteral("15") || category == QStringLiteral("16");
  if (partnerGiven && !transfer) {
    out.partnerNotTransfer = true;
    return refuse(QStringLiteral("相手の口座は口座間移動（項目15・16）にだけ使えます"));
  }

  NewEntry e;
  e.month = YearMonth::of(date.year(), date.month());
  e.day = twoDigits(date.day());
  e.product = named.product;
  e.category = category;
  QString problem;
  // Stores the amount in blank-or-minus form, as the panel field holds it after losing focus.
  const auto amount = evaluateAmount(named.amount, &problem);
  if (!amount) return refuse(problem);
  e.amount = *amount;
  // The account number also indexes withCash(), whose first name is "現金".
  e.account = account->toInt();
  e.accountName = accounts.withCash().value(e.account);
  if (partnerGiven) {
    const auto partner = accounts.numberOf(named.partner);
    if (!partner) return refuse(QStringLiteral("口座「%1」がありません（口座名.dat）").arg(named.partner));
    e.partner = partner->toInt();
    e.partnerName = accounts.withCash().value(e.partner);
  }
  out.entry = e;
  return out;
}

}  // namespace ledger
