// What quilmo-cli import does (its help and options: import.cpp).
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

#include "cli/command.h"
#include "cli/exchange.h"
#include "import/import_logic.h"
#include "import/layouts.h"
#include "import/statement.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "search/search_logic.h"

namespace cli {
namespace {

// The way the money went, as the output says it.
QString directionText(statement::Direction d) {
  // Each of the three Direction values has its own word; any other value falls out of the switch
  // to the empty string below.
  switch (d) {
    case statement::Direction::Out: return QStringLiteral("出金");
    case statement::Direction::In: return QStringLiteral("入金");
    case statement::Direction::Refund: return QStringLiteral("返金");
  }
  return QString();
}

// One output line for a statement line.
QString lineText(const importing::PlanLine& l, const QString& partnerName) {
  const QString where = QStringLiteral("%1行目").arg(l.number);
  // A refused line shows only its line number, its text and the reason, with no date, category or
  // amount.
  if (l.state == importing::State::Refused)
    return QStringLiteral("取り込めません %1「%2」：%3").arg(where, l.text, l.reason);
  // When the plan has no category name, the number stands in for it; for example, category 7 with
  // no name prints as 項目7.
  QString category = l.categoryName.isEmpty() ? QStringLiteral("項目%1").arg(l.category) : l.categoryName;
  // The bracket names the partner account for a transfer line, otherwise where the category came
  // from, as sourceText words it.
  category += l.transferPartner ? QStringLiteral("（%1）").arg(partnerName)
                                : QStringLiteral("（%1）").arg(importing::sourceText(l.source));
  // The first arg call fills %1 to %6 with text, and the second fills %7 with the amount.
  QString text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(importing::stateText(l), where, l.date.toString(QStringLiteral("yyyy/MM/dd")), category, l.product,
                          directionText(l.direction))
                     .arg(l.amount);
  // productChanged marks a product whose unwritable characters were replaced by ？, so the output
  // warns about it.
  if (l.productChanged) text += QStringLiteral("（書けない文字を「？」にしました）");
  return text;
}

// A column number as the user gives it (1 for the first), 0-based; empty when it is not one.
std::optional<int> columnOf(const QCommandLineParser& p, const QString& option, QString* problem) {
  // An option that is not given yields -1, not an empty result: the caller reads a negative column
  // as "not given" and the empty result only as a bad value.
  if (!p.isSet(option)) return -1;
  // At most four digits keeps toInt small, and "0" passes the pattern but is refused by the < 1
  // test.
  static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
  const QString v = p.value(option).trimmed();
  if (!digits.match(v).hasMatch() || v.toInt() < 1) {
    *problem = QStringLiteral("--%1 は 1 から数えた列の番号で指定してください（「%2」）").arg(option, p.value(option));
    return std::nullopt;
  }
  // For example, --date-column 3 gives 2.
  return v.toInt() - 1;
}

}  // namespace

// Every argument check comes before the book is opened, so a mistyped option never touches it. The
// book is then read for the account, the default category, the statement and the plan, and the
// plan is either printed (dry run) or applied. The result is kCannotRun for bad input, kFindings
// for refused lines, failed writes or balances that disagree, and kOk otherwise.
int runImport(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  const auto given = wordAfterCommand(p);
  if (!given) {
    say(o.err, QStringLiteral("取り込む明細のファイルを1つ指定してください（quilmo-cli import --help）"));
    return kCannotRun;
  }
  if (!p.isSet(QStringLiteral("account"))) {
    say(o.err, QStringLiteral("--account で取り込む口座を指定してください（quilmo-cli import --help）"));
    return kCannotRun;
  }
  const QString path = *given;
  // isFile is false for a folder as well as for a missing path.
  if (!QFileInfo(path).isFile()) {
    say(o.err, QStringLiteral("明細のファイル「%1」がありません").arg(path));
    return kCannotRun;
  }

  // The columns, when the user names them.
  std::optional<statement::Columns> columns;
  const QStringList columnOptions{QStringLiteral("date-column"), QStringLiteral("description-column"),
                                  QStringLiteral("out-column"), QStringLiteral("in-column"), QStringLiteral("amount-column")};
  // Column options are parsed only when at least one is set; otherwise columns stays empty and the
  // reader works out the layout itself.
  if (std::any_of(columnOptions.cbegin(), columnOptions.cend(), [&](const QString& n) { return p.isSet(n); })) {
    QString problem;
    statement::Columns c;
    // These pointers match columnOptions by index, so the two lists must keep the same order.
    int* fields[] = {&c.date, &c.description, &c.out, &c.in, &c.amount};
    for (int i = 0; i < columnOptions.size(); ++i) {
      // One malformed column stops the run; columns left unset come back as -1.
      const auto v = columnOf(p, columnOptions[i], &problem);
      if (!v) {
        say(o.err, problem);
        return kCannotRun;
      }
      *fields[i] = *v;
    }
    // Once any column is given, the date and description columns must both be given.
    if (c.date < 0 || c.description < 0) {
      say(o.err, QStringLiteral("列を指定するときは --date-column と --description-column が要ります"));
      return kCannotRun;
    }
    // Exactly one amount scheme is allowed. Both schemes given (true == true) or neither (false ==
    // false) is refused; for example, --amount-column 4 together with --out-column 5 fails here.
    if ((c.amount >= 0) == (c.out >= 0 || c.in >= 0)) {
      say(o.err, QStringLiteral("金額の列は、--out-column と --in-column（片方でも可）か、--amount-column のどちらかで指定してください"));
      return kCannotRun;
    }
    columns = c;
  }

  statement::ReadOptions readOptions;
  readOptions.columns = columns;
  if (p.isSet(QStringLiteral("year"))) {
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const QString v = p.value(QStringLiteral("year")).trimmed();
    // Four digits with no value below 1900.
    if (!fourDigits.match(v).hasMatch() || v.toInt() < 1900) {
      say(o.err, QStringLiteral("--year は西暦4桁の年で指定してください（「%1」）").arg(p.value(QStringLiteral("year"))));
      return kCannotRun;
    }
    readOptions.year = v.toInt();
  }

  if (p.isSet(QStringLiteral("amount-sign"))) {
    const QString v = p.value(QStringLiteral("amount-sign")).trimmed();
    // out means a positive amount is a payment and in means it is money received, as the error
    // message below says.
    if (v == QStringLiteral("out")) {
      readOptions.sign = statement::AmountSign::Card;
    } else if (v == QStringLiteral("in")) {
      readOptions.sign = statement::AmountSign::Bank;
    } else {
      say(o.err, QStringLiteral("--amount-sign は out（正が支払い）か in（正が入金）で指定してください（「%1」）")
                     .arg(p.value(QStringLiteral("amount-sign"))));
      return kCannotRun;
    }
  }

  if (p.isSet(QStringLiteral("ofx-account"))) readOptions.ofxAccount = p.value(QStringLiteral("ofx-account")).trimmed();

  const bool dryRun = p.isSet(QStringLiteral("dry-run"));
  // beginOn is told whether this run will write; a dry run passes false.
  beginOn(book, o, !dryRun);

  const ledger::AccountList accounts = ledger::AccountList::read(book);
  if (!accounts.ok) {
    say(o.err, accounts.error);
    return kCannotRun;
  }
  const QString accountName = p.value(QStringLiteral("account"));
  // An account name that is not in the list stops the run before the statement is read.
  const auto account = accounts.numberOf(accountName);
  if (!account) {
    say(o.err, QStringLiteral("口座「%1」がありません（口座名.dat）").arg(accountName));
    return kCannotRun;
  }
  importing::Options options;
  options.account = *account;
  if (p.isSet(QStringLiteral("default-category"))) {
    const QString given = p.value(QStringLiteral("default-category"));
    // An unknown category stops the run here rather than leaving lines without one.
    options.defaultCategory = search::categoryFrom(book, given);
    if (!options.defaultCategory) {
      say(o.err, QStringLiteral("項目「%1」がありません（menuna.dat）").arg(given));
      return kCannotRun;
    }
  }

  // Columns and a sign not given are those kept for the statement's header, if any; what is
  // given now is kept when the import is applied (never on a dry run).
  const importing::LayoutRead read = importing::readWithKeptLayout(book, path, readOptions);
  const statement::Statement& st = read.statement;
  // The layout to keep travels inside the plan options, so only applying stores it.
  options.layout = read.keep;
  if (!st.ok) {
    say(o.err, st.error);
    // When the file has several OFX accounts and none was chosen, the first one found is offered
    // as an example value.
    if (st.ofxAccounts.size() > 1 && readOptions.ofxAccount.isEmpty())
      say(o.err, QStringLiteral("--ofx-account %1 のように口座を指定してください").arg(st.ofxAccounts.first()));
    // A header that was read but not recognised is echoed back, comma-joined, so the user can
    // count columns for the options.
    if (!st.header.isEmpty() && !st.headerRecognised)
      say(o.err, QStringLiteral("見出し: %1\n列を --date-column、--description-column、--out-column・--in-column か "
                                "--amount-column で指定してください（1 から数えます）")
                     .arg(st.header.join(QLatin1Char(','))));
    return kCannotRun;
  }
  // Notes go to standard error, so standard output holds only the line-by-line results and the
  // summary.
  if (st.columnsGuessed)
    say(o.err, st.columnsNote + QStringLiteral("\n違うときは --date-column、--description-column、--out-column・--in-column か "
                                               "--amount-column で指定してください"));
  for (const QString& note : st.notes) say(o.err, note);
  if (!st.signNote.isEmpty())
    say(o.err, st.signNote + QStringLiteral("。違うときは --amount-sign で指定してください"));
  const importing::Plan plan = importing::planImport(book, st, options);
  if (!plan.ok) {
    say(o.err, plan.error);
    return kCannotRun;
  }

  // The plan's lines and the records left out (0 yen, card-holder and total lines), in file order.
  auto print = [&](const QList<importing::PlanLine>& lines) {
    qsizetype next = 0;
    const auto leftOutBefore = [&](int number) {
      for (; next < st.leftOut.size() && st.leftOut[next].number < number; ++next)
        say(o.out, QStringLiteral("除外 %1行目「%2」：%3").arg(st.leftOut[next].number).arg(st.leftOut[next].text, st.leftOut[next].problem));
    };
    for (const importing::PlanLine& l : lines) {
      leftOutBefore(l.number);
      say(o.out, lineText(l, l.transferPartner ? accounts.nameOf(*l.transferPartner) : QString()));
    }
    // The largest int flushes any left-out records after the last plan line.
    leftOutBefore(std::numeric_limits<int>::max());
  };
  const QString leftOut = st.leftOut.isEmpty() ? QString() : QStringLiteral("、除外 %1 件").arg(st.leftOut.size());
  if (dryRun) {
    print(plan.lines);
    // Lines already in the book and unticked lines are both counted as skipped.
    const int skipped = plan.count(importing::State::Present) + plan.count(importing::State::Unticked);
    say(o.out, importing::summaryText(plan.count(importing::State::Add), skipped, plan.count(importing::State::Refused)) + leftOut +
                   QStringLiteral("（--dry-run のため何も書き込んでいません）"));
    // The balance lines appear only when expectedBalance gives one for this plan.
    const auto expected = importing::expectedBalance(book, plan);
    if (expected) {
      say(o.out, QStringLiteral("取り込むと %1：%2").arg(plan.accountName, expected->text()));
      if (const QString hint = importing::balanceBeforeHint(book, plan, *expected); !hint.isEmpty())
        say(o.out, QStringLiteral("%1：%2").arg(plan.accountName, hint));
    }
    // A dry run still reports findings: any refused line, or an expected balance that disagrees,
    // gives kFindings.
    return plan.count(importing::State::Refused) > 0 || (expected && !expected->agrees()) ? kFindings : kOk;
  }

  // Here the book is written; a failure reports its message and ends with kFindings.
  const importing::ApplyResult r = importing::applyPlan(book, plan);
  if (!r.ok) {
    say(o.err, r.message);
    return kFindings;
  }
  // The lines printed are those the apply returned, not the plan's.
  print(r.lines);
  say(o.out, importing::summaryText(r.added, r.skipped, r.refused) + leftOut);
  // The statement's balance and the kept balances the import touched, against the book.
  if (r.balance) say(o.out, QStringLiteral("%1：%2").arg(plan.accountName, r.balance->text()));
  for (const ledger::BalanceComparison& c : r.rechecked) say(o.out, QStringLiteral("%1：%2").arg(plan.accountName, c.text()));
  if (r.balance) {
    if (const QString hint = importing::balanceBeforeHint(book, plan, *r.balance); !hint.isEmpty())
      say(o.out, QStringLiteral("%1：%2").arg(plan.accountName, hint));
  }
  // Carry-forward problems come after the import has been written, so the run reports them and
  // ends with kFindings.
  if (!r.problems.empty()) {
    say(o.err, QStringLiteral("取り込みましたが、残高の繰越で問題がありました:"));
    for (const QString& problem : r.problems.messages) say(o.err, problem);
    return kFindings;
  }
  if (!r.balancesAgree()) {
    say(o.err, QStringLiteral("帳簿の残高が明細と合いません。明細の行が抜けているか、金額の向きが違う（--amount-sign）か、"
                              "帳簿に前からの残高がないかもしれません（元に戻すには quilmo-cli undo）。"
                              "直したあとは quilmo-cli check で確かめ直せます"));
    return kFindings;
  }
  // Everything agreed, but refused lines still make the run end with kFindings.
  return r.refused > 0 ? kFindings : kOk;
}

}  // namespace cli
