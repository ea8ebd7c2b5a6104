#pragma once
// What the import window shows and offers, computed without a window: the texts of a preview
// row, the choices of the category and transfer pickers, the line under the preview, the choices
// of the column pickers for a statement whose header was not recognised, and carrying the user's
// changes into a plan made anew (another account, the book changed by an import or an undo).
//
// Window-free (QtCore only); the window (import/importwindow.h) only puts these on the screen.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "import/import_logic.h"
#include "import/statement.h"
#include "ledger/yearmonth.h"

namespace importing {

// The columns of the preview grid, in order.
enum PreviewColumn {
  ColTicked,       // the tick: import this line
  ColDate,         // YYYY/MM/DD
  ColDescription,  // the description as the statement gives it
  ColProduct,      // the product the ledger line holds (the description made fit for the book)
  ColOut,          // money out
  ColIn,           // money in (a deposit, a salary, a card refund)
  ColCategory,     // the category it will get
  ColSource,       // where the category came from (規則 / 学習 / 既定 / 変更)
  ColTransfer,     // the transfer partner ("→ 銀行", "← 銀行"), empty when none
  ColRemember,     // 覚える
  ColState,        // 追加 / 既にあります / 取り込めません：理由 / 取り込まない
  PreviewColumnCount
};

// The captions of the preview grid's columns.
QStringList previewHeader();

// How a row is to stand out.
enum class RowLook {
  Normal,   // will be added
  Dimmed,   // already there, or unticked: nothing happens to it
  Refused,  // cannot be imported: shown so that it stands out, with its reason
};

// One row of the preview, as texts.
struct PreviewRow {
  QStringList cells;            // PreviewColumnCount texts (the two tick columns empty)
  bool ticked = false;
  bool remember = false;
  bool canChangeCategory = false;  // the line has a date and an amount: its category can be chosen
  bool canMarkTransfer = false;    // likewise, for the transfer partner
  bool canRemember = false;        // the user chose the category: it can be remembered as a rule
  RowLook look = RowLook::Normal;
  QString tip;                     // the statement's line number and record, for a tooltip
};

// The row for plan.lines[row]. `accountNames` is the picker list whose position is the account
// number ("現金" first, then the account list).
PreviewRow previewRow(const Plan& plan, int row, const QStringList& accountNames);

// One choice of a picker in the preview: what is shown, and the value it stands for.
struct Choice {
  QString text;
  QString value;  // a category number, or a two-digit account ("" = no transfer)
  bool operator==(const Choice&) const = default;
};

// The categories a line can be put into: the menu's categories 1 to 14 (the two transfer lines
// are chosen through the transfer picker), shown as "2 食費".
QList<Choice> categoryChoices(const Plan& plan);
// The transfer partners: "なし", then every account of `accountNames` other than the plan's own
// (and other than a blank line of the account list).
QList<Choice> partnerChoices(const Plan& plan, const QStringList& accountNames);

// The line under the preview: the statement's format and number of lines, and what 取り込む would do
// ("CSV（CP932）・200 行　取り込むと：追加 180 件、スキップ 12 件、取り込めません 8 件"), with the
// records left out counted after the lines ("（ほかに 0 円・カードの名義・合計の行 2 行を除外）"), then
// what the reader decided (the sign taken from the balance, a TRNTYPE over TRNAMT's sign), a line
// each.
QString previewSummary(const statement::Statement& statement, const Plan& plan);

// The category the user chose for plan.lines[row] (setCategory), given also to the other lines
// of the same product and direction whose category the user has not chosen and that are not
// marked transfers: one choice covers every purchase at the same shop. Returns the rows changed
// (`row` first); empty when the category cannot be chosen (nothing changed then).
QList<int> chooseCategory(Plan& plan, int row, int category);

// Carries the user's changes of `previous` (a plan of the same statement) into `fresh`, a plan
// made anew: lines left out stay out, a chosen category stays chosen (source 変更, also where a
// rule now gives the same category), a transfer stays marked
// (unless its partner is now the plan's own account) and, with `keepRemember`, 覚える stays
// ticked. Lines are matched by their place in the statement.
void carryChoices(Plan& fresh, const Plan& previous, bool keepRemember);

// ---- How the statement is read ----

// Whether a CSV statement has a line whose date was written without a year ("4月30日", "10/28"),
// for which the window offers to name the year (statement::ReadOptions::year).
bool hasDatesWithoutYear(const statement::Statement& statement);

// The amount sign picker's choices: 0 明細どおり (none named), 1 正が支払い, 2 正が入金.
std::optional<statement::AmountSign> signOfChoice(int choice);
int choiceOfSign(const std::optional<statement::AmountSign>& sign);

// ---- After 取り込む ----

// The months lines were written into (the account's, not the transfer partners'), oldest first.
QList<ledger::YearMonth> addedMonths(const ApplyResult& done);
// The month the main window shows after an import: the month it shows now when lines were
// written into it, else the newest month written into; empty when nothing was written.
std::optional<ledger::YearMonth> monthToShow(const QList<ledger::YearMonth>& added,
                                             const std::optional<ledger::YearMonth>& shown);

// ---- Picking the columns of a CSV statement whose header was not recognised ----

// The choices of a column picker: "（なし）", then one per field of the header row
// ("1列目：日付"), the field's text cut short when long.
QStringList columnChoices(const QStringList& header);

// The columns as picked: each a position in columnChoices (0 = none, n = the n-th column).
struct ColumnPicks {
  int date = 0;
  int description = 0;
  int out = 0;
  int in = 0;
  int amount = 0;
};
// The columns to read the statement with; empty with the reason (for the user) when the picks
// do not make a statement: a date and a description column are needed, and either one amount
// column or an out and/or in column (not both kinds); no column picked twice.
std::optional<statement::Columns> columnsFromPicks(const ColumnPicks& picks, QString* problem);
// The picks that stand for the columns (for showing the columns a statement was read with).
ColumnPicks picksOf(const statement::Columns& columns);

}  // namespace importing
