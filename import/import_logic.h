#pragma once
// The import of bank and card statements into the book: what each statement line becomes (the
// plan the window previews), the user's changes to it, and writing it as one undoable action.
//
// Window-free (QtCore only). The import window and `quilmo-cli import` both call planImport()
// and applyPlan(), so that both write the same lines for the same statement:
//
//     statement::Statement st = statement::readStatementFile(path);       // import/statement.h
//     importing::Plan plan = importing::planImport(book, st, {account});  // the preview
//     importing::setCategory(plan, row, 3);                               // the user's changes
//     importing::ApplyResult done = importing::applyPlan(book, plan);     // 取り込む
//
// How a statement line becomes a ledger line:
//  - Product: statement::productOf(description).
//  - Category: a rule of the rules file whose text the product holds; else the category of the
//    most recent line anywhere in the book (any account, any month; transfer and carry-over lines
//    aside) with the same product; else, for money out and a card refund, the default category
//    (Options::defaultCategory, or the menu's last spending category before the transfer lines),
//    and for money in, category 1.
//  - Amount: written so that the account's balance moves as the statement says: money out in a
//    spending category " 5400", money in in category 1 " 250000", a card refund in a spending
//    category "-150" (and the opposite sign where the user puts a line in the other kind of
//    category). A transfer is written as the main window writes one (ledger/newentry.h): category
//    15 for money out, 16 for money in, and the partner line in the partner's month file.
//  - Month and day: the account's month file of the statement date (a missing one is created with
//    its carry-over line); lines are appended in date order, within a day in the statement's own
//    order (a statement listed newest first is read from its end); then each touched account is
//    rolled forward once from its earliest touched month.
//  - Already there: a line is skipped when the account's month already holds a line of the same
//    day, amount and direction (money in or out of the account) that no other line of this import
//    has matched (a multiset match; products may differ).
//  - Refused ("取り込めません：理由"): a line the reader could not read (a date that is not a real
//    day, an amount that is not one), a month after this month (the main window does not write
//    future months either), a month outside the book's years, a month file with a line that does
//    not read, a product that cannot stand in a ledger line, a transfer without a usable partner.
//
// The rules file (kRulesFile in the data folder, CP932, CR LF): one rule a line,
// "text,category-number"; a product that holds the text takes the category. Where several rules
// match, the longest text wins, and among texts of one length the later line.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "import/layouts.h"
#include "import/statement.h"
#include "ledger/book.h"
#include "ledger/problems.h"
#include "ledger/statementbalances.h"

namespace importing {

// The rules file of the data folder.
inline const QString kRulesFile = QStringLiteral("取込規則.dat");

// ---- Rules ----

struct Rule {
  QString text;      // matched as a part of the product
  int category = 0;  // the category number (line of the menu)
  bool operator==(const Rule&) const = default;
};

struct Rules {
  bool ok = true;       // false: the file exists but cannot be read (`problem` says why)
  QString problem;
  QList<Rule> rules;    // in file order; lines that are not a rule are left out (and kept in the file)

  // Reads the rules file through the data store; a missing file is no rules.
  static Rules read(const ledger::Book& book);
  // The category of the rule that matches the product (see above); empty when none does.
  std::optional<int> categoryOf(const QString& product) const;
};

// Remembers rules (the "覚える" checkbox): each rule replaces a rule of the same text or is added
// at the end of the file, which is written through the store inside its own operation (joining a
// running one). A rule whose text is empty or holds a comma or line break, whose category is not
// a spending or income category of the menu, or which cannot be written in CP932 is refused.
// Returns false with the reason (for the user) in `problem`; nothing is written then.
bool rememberRules(const ledger::Book& book, const QList<Rule>& rules, QString* problem = nullptr);

// ---- The plan ----

// Where a line's category came from.
enum class CategorySource {
  Rule,     // a rule of the rules file
  Learned,  // the most recent line of the book with the same product
  Default,  // the default category for its direction
  User,     // chosen by the user in the preview
};
// "規則", "学習", "既定", "変更", as the preview shows it.
QString sourceText(CategorySource source);

// What applying the plan does with a line.
enum class State {
  Add,       // 追加: written into the book
  Present,   // 既にあります: the book already holds it
  Refused,   // 取り込めません: cannot be written (`reason` says why)
  Unticked,  // 取り込まない: the user unticked it
};

// One statement line as it will be imported.
struct PlanLine {
  int number = 0;             // the statement's line number (statement::Line::number)
  QString text;               // the record as it stands in the file, for messages
  QDate date;                 // the statement date (invalid when the reader refused the line)
  QString description;        // as read
  QString product;            // what the ledger line holds: statement::productOf(description)
  bool productChanged = false;  // characters CP932 cannot hold were replaced by "？"
  qint64 amount = 0;          // yen, never negative
  statement::Direction direction = statement::Direction::Out;
  qint64 amountIn() const { return direction == statement::Direction::Out ? 0 : amount; }
  qint64 amountOut() const { return direction == statement::Direction::Out ? amount : 0; }

  int category = 0;           // the category number (0 when none could be found: refused)
  CategorySource source = CategorySource::Default;
  QString categoryName;       // the menu's name of `category`

  bool ticked = true;         // false: the user left it out
  std::optional<QString> transferPartner;  // marked as a transfer to or from this account ("00".."32");
                                           // `category` is then 15 (money out) or 16 (money in)
  int categoryBeforeTransfer = 0;          // the category (and its source) the line had before it was
  CategorySource sourceBeforeTransfer = CategorySource::Default;  // marked, given back when unmarked
  bool remember = false;      // "覚える": save product → category as a rule when the plan is applied

  State state = State::Add;
  QString reason;             // why it is refused (State::Refused), for the user
  QString ledgerLine;         // the line for the account's month file (empty when refused)
  QString partnerLine;        // for a transfer: the line for the partner's month file
  QString monthFile;          // the account's month file the line goes into ("G01YYMM.d20")
};

// "追加", "既にあります", "取り込めません：" + reason, "取り込まない".
QString stateText(const PlanLine& line);

// What the import is asked to do.
struct Options {
  QString account;                     // two digits ("00" = cash)
  std::optional<int> defaultCategory;  // for money out and refunds without a rule or a learned one
  std::optional<KeptLayout> layout;    // the columns and sign the user chose for the statement's header,
                                       // kept when the plan is applied (import/layouts.h)
};

// What planImport read from the book, kept so that a re-plan needs no second reading. Opaque.
struct BookFacts;

struct Plan {
  bool ok = false;         // false: nothing can be imported (`error` says why: no such account,
                           // the statement could not be read, the menu cannot be read)
  QString error;
  QString account;         // two digits
  QString accountName;     // "現金" or the account list's name
  QStringList categoryNames;  // the menu's names; category n is categoryNames[n - 1]
  QList<PlanLine> lines;   // in the statement's file order
  std::optional<statement::ClosingBalance> closing;  // the statement's own balance (statement::Statement::closing)
  std::optional<KeptLayout> layout;  // Options::layout: kept by applyPlan
  std::shared_ptr<const BookFacts> facts;
  // What replan last planned, in which month (an index of ledger::YearMonth): applyPlan plans the
  // lines again when they differ (any change to `lines` leaves them no longer sharing their data
  // with this copy), when the month moved on, or when the book's months changed since.
  QList<PlanLine> plannedLines;
  int plannedMonth = -1;

  // How many lines are in a state.
  int count(State state) const;
};

// Reads the book once (the menu, the account list, the rules, every month ledger file for the
// learned categories, and the account's months the statement touches for the lines already
// there) and plans every statement line.
Plan planImport(const ledger::Book& book, const statement::Statement& statement, const Options& options);

// Works out every line's state, amount, ledger line and the duplicate match again after the
// user changed lines (category, ticked, transfer partner), from what planImport read. Unticked
// lines take no part in the duplicate match, so that unticking one of two equal lines lets the
// other one match the book's line.
void replan(Plan& plan);

// The user's changes in the preview; each re-plans. `row` is an index into plan.lines; an index
// out of range changes nothing.
// A category chosen from the menu (source User). Category 15 or 16 is not a category a line is
// put into directly: mark it a transfer instead (returns false, nothing changed).
bool setCategory(Plan& plan, int row, int category);
void setTicked(Plan& plan, int row, bool ticked);
// Marks the line a transfer to (money out) or from (money in, refund) the partner account, or
// takes the mark off (std::nullopt).
// Marking a line a transfer takes its "覚える" mark off (a rule holds no transfer).
void setTransfer(Plan& plan, int row, const std::optional<QString>& partner);
// "覚える": returns false (nothing changed) for a transfer line or a line without a category.
bool setRemember(Plan& plan, int row, bool remember);

// ---- Applying the plan ----

struct ApplyResult {
  bool ok = false;        // false: nothing was written (`message` says why)
  int added = 0;          // lines written
  int skipped = 0;        // already there, or unticked
  int refused = 0;        // could not be written
  QList<PlanLine> lines;  // the plan's lines with their states as applied
  QString message;        // the summary for the user (or the failure and that nothing was written)
  ledger::Problems problems;  // problems the roll-forward met after the lines were written
  // The statement's closing balance held against the book once the lines are written (empty
  // when the statement gives none); `message` ends with its text.
  std::optional<ledger::BalanceComparison> balance;
  // The account's other kept balances (ledger/statementbalances.h) of the day of the earliest line
  // written or later, held against the book again; `message` ends with their texts too.
  QList<ledger::BalanceComparison> rechecked;
  // Whether the statement's balance and every one rechecked agree with the book.
  bool balancesAgree() const;
};

// The statement's closing balance held against the book as it would be once the plan's lines of
// state Add are written: the account's balance now at the end of that day with every such line
// of that day or before (empty when the statement gives no balance). For the preview and a dry run.
std::optional<ledger::BalanceComparison> expectedBalance(const ledger::Book& book, const Plan& plan);

// Said when the book misses the statement's closing balance by exactly what it misses before the
// statement's first line: the balance before that day by the statement (its closing balance less
// every line up to the closing day, whatever the line's state) against the book's at the end of
// the day before. Nothing is said when a line the reader refused (without a day) is among them. The lines then agree and the balance the book starts from does not, as at a
// first import into an account whose opening balance the book lacks. "明細では 2024/05/04 より前の
// 残高が 10,000 円です（帳簿は 6,500 円）。取り込んだ行は合っていて、違うのはその前の残高です", or
// empty in every other case. `closing` is the comparison of the statement's closing balance with
// the book (expectedBalance before the import, ApplyResult::balance after it).
QString balanceBeforeHint(const ledger::Book& book, const Plan& plan, const ledger::BalanceComparison& closing);

// Writes every line of state Add as one operation of the journal, named "明細の取り込み" with
// the account's name: the lines (and transfer partners) appended to their month files, missing
// month files created, each touched account rolled forward once, the rules of lines marked
// "覚える" remembered, the plan's layout kept (rememberLayout; a layouts file that cannot be
// read is left as it is, the import going ahead without it), and the statement's closing
// balance kept (ledger/statementbalances.h) and compared with the book's (ApplyResult::balance).
// The book is read again inside the operation, so that lines written since
// the plan was made count as already there. A failed write takes back everything and writes
// nothing. One 元に戻す takes the whole import back. When a write fails, the journal's taken-back
// observer (ledger/journal.h) is told too; `message` says the same for the user, so a window that
// shows `message` need not show the observer's as well.
ApplyResult applyPlan(const ledger::Book& book, const Plan& plan);

// "追加 N 件、スキップ N 件、取り込めません N 件" (skipped: already there or unticked).
QString summaryText(int added, int skipped, int refused);

}  // namespace importing
