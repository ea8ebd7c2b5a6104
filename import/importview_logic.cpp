/*
 * Turns a planned import into what the import window shows and offers, with no widgets. previewRow
 * reads one PlanLine, plus the caller's account-name list, into cell texts, edit flags and a look.
 * The picker lists come from the plan's category names and from the same account list.
 * chooseCategory and carryChoices are the functions here that write into a Plan, through
 * setCategory, setTicked, setTransfer and setRemember. The column helpers convert between picker
 * positions (0 = none, n = n-th column) and zero-based statement columns (-1 = none), so picksOf
 * and columnsFromPicks differ by an offset of one.
 */
#include "import/importview_logic.h"

#include <QLocale>
#include <algorithm>
#include <QSet>

#include "ledger/ledgerline.h"

namespace importing {

namespace {

// Amounts with thousands separators, as statements show them.
QString yen(qint64 amount) {
  // A zero side of a line stays blank rather than showing 0; 12345 shows as "12,345" with the
  // Japanese locale's grouping.
  return amount == 0 ? QString() : QLocale(QLocale::Japanese, QLocale::Japan).toString(amount);
}

// The last category a line can be put into directly (the transfer lines come after it).
constexpr int kLastPickable = 14;

}  // namespace

QStringList previewHeader() {
  return {QStringLiteral("取込"), QStringLiteral("日付"),   QStringLiteral("摘要"),   QStringLiteral("品目"),
          QStringLiteral("出金"), QStringLiteral("入金"),   QStringLiteral("項目"),   QStringLiteral("由来"),
          QStringLiteral("振替"), QStringLiteral("覚える"), QStringLiteral("状態")};
}

PreviewRow previewRow(const Plan& plan, int row, const QStringList& accountNames) {
  PreviewRow r;
  // A row outside the plan gives a default PreviewRow: no cells, nothing editable, a Normal look.
  if (row < 0 || row >= plan.lines.size()) return r;
  const PlanLine& l = plan.lines[row];
  QStringList cells(PreviewColumnCount);
  // An invalid date leaves the cell blank, and the line then also counts as unreadable below.
  cells[ColDate] = l.date.isValid() ? l.date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
  cells[ColDescription] = l.description;
  // Always, also where it is the description as it stands: an empty cell would read as a line
  // without a product.
  cells[ColProduct] = l.product;
  cells[ColOut] = yen(l.amountOut());
  cells[ColIn] = yen(l.amountIn());
  // A line the reader could not read gets no category: there is nothing to put into one.
  const bool readable = l.date.isValid() && l.amount > 0;
  cells[ColCategory] = readable && l.category > 0 ? l.categoryName : QString();
  // A marked transfer shows no source, since its category then comes from the transfer rather than
  // from a rule or a choice.
  cells[ColSource] = readable && l.category > 0 && !l.transferPartner ? sourceText(l.source) : QString();
  if (l.transferPartner) {
    // The partner is a two-digit account, and its number is the position in accountNames: with the
    // list {"現金", "A", "B"}, "02" shows as "B". A position outside the list, or a blank name,
    // shows the account string itself.
    const int partner = l.transferPartner->toInt();
    const QString name = partner >= 0 && partner < accountNames.size() && !accountNames[partner].isEmpty()
                             ? accountNames[partner]
                             : *l.transferPartner;
    cells[ColTransfer] = (l.direction == statement::Direction::Out ? QStringLiteral("→ ") : QStringLiteral("← ")) + name;
  }
  cells[ColState] = stateText(l);
  r.cells = cells;
  r.ticked = l.ticked;
  r.remember = l.remember;
  r.canChangeCategory = readable;
  r.canMarkTransfer = readable;
  // Remembering needs a category the user chose for a line that is not a transfer, between
  // ledger::kIncomeCategory and kLastPickable.
  r.canRemember = readable && l.source == CategorySource::User && !l.transferPartner &&
                  l.category >= ledger::kIncomeCategory && l.category <= kLastPickable;
  // Present and Unticked lines look alike, since importing changes nothing for either.
  switch (l.state) {
    case State::Add: r.look = RowLook::Normal; break;
    case State::Present:
    case State::Unticked: r.look = RowLook::Dimmed; break;
    case State::Refused: r.look = RowLook::Refused; break;
  }
  // The tooltip holds the statement's line number and raw record, so a cut-short cell can still be
  // read whole.
  r.tip = QStringLiteral("明細の %1 行目：%2").arg(l.number).arg(l.text);
  if (l.productChanged)
    r.tip += QStringLiteral("\n品目には書けない文字を「？」にしました：%1").arg(l.product);
  return r;
}

QList<Choice> categoryChoices(const Plan& plan) {
  QList<Choice> out;
  // Capped by the names the plan has, so a shorter list never reads past its end. Choice n shows
  // name n-1 and has the value "n": with 16 names, choices 1 to 14 are offered.
  const int last = qMin(kLastPickable, int(plan.categoryNames.size()));
  for (int n = 1; n <= last; ++n)
    out.append({QStringLiteral("%1 %2").arg(n).arg(plan.categoryNames[n - 1]), QString::number(n)});
  return out;
}

QList<Choice> partnerChoices(const Plan& plan, const QStringList& accountNames) {
  // The first choice has an empty value, which the model's setData turns into "no transfer".
  QList<Choice> out{{QStringLiteral("なし"), QString()}};
  for (int n = 0; n < accountNames.size(); ++n) {
    // Positions become zero-padded two-digit accounts, e.g. 3 gives "03", so that they compare
    // with plan.account.
    const QString account = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    if (account == plan.account || accountNames[n].trimmed().isEmpty()) continue;
    out.append({accountNames[n], account});
  }
  return out;
}

QString previewSummary(const statement::Statement& statement, const Plan& plan) {
  const QString format = statement.format == statement::Format::Ofx
                             ? QStringLiteral("OFX")
                             : QStringLiteral("CSV（%1）").arg(statement.encoding);
  QString text = QStringLiteral("%1・%2 行").arg(format).arg(statement.lines.size());
  if (!statement.leftOut.isEmpty())
    text += QStringLiteral("（ほかに 0 円・カードの名義・合計の行 %1 行を除外）").arg(statement.leftOut.size());
  // A failed plan gives only the format, line count and left-out count; the caller appends the
  // plan's error.
  if (!plan.ok) return text;
  text += QStringLiteral("　取り込むと：") +
          summaryText(plan.count(State::Add), plan.count(State::Present) + plan.count(State::Unticked),
                      plan.count(State::Refused));
  // What the reader decided for the user to know: the sign taken from the balance, a TRNTYPE
  // that overruled the sign of TRNAMT.
  QStringList decided;
  if (!statement.signNote.isEmpty()) decided << statement.signNote;
  decided << statement.notes;
  for (const QString& d : decided) text += QLatin1Char('\n') + d;
  return text;
}

bool hasDatesWithoutYear(const statement::Statement& statement) {
  // Only a CSV statement read with a date column can hold a date written without a year.
  if (statement.format != statement::Format::Csv || statement.columns.date < 0) return false;
  for (const statement::Line& l : statement.lines) {
    // A line whose date was not read at all is skipped: no year was added to it.
    if (!l.date.isValid()) continue;
    // The raw record is split again so the date field can be checked as the file wrote it, not as
    // the reader completed it.
    const QList<statement::Record> records = statement::splitCsvRecords(l.text);
    if (records.isEmpty()) continue;
    // A date the reader read that has no year of its own took one from the statement.
    const QString date = records.first().fields.value(statement.columns.date).trimmed();
    if (!date.isEmpty() && !statement::parseDate(date)) return true;
  }
  return false;
}

// Choice 0, or any number other than 1 and 2, means no sign is forced; choiceOfSign maps back the
// same way.
std::optional<statement::AmountSign> signOfChoice(int choice) {
  if (choice == 1) return statement::AmountSign::Card;
  if (choice == 2) return statement::AmountSign::Bank;
  return std::nullopt;
}

int choiceOfSign(const std::optional<statement::AmountSign>& sign) {
  if (!sign) return 0;
  return *sign == statement::AmountSign::Card ? 1 : 2;
}

QList<int> chooseCategory(Plan& plan, int row, int category) {
  // An out-of-range row or a category setCategory refuses changes nothing and returns an empty
  // list.
  if (row < 0 || row >= plan.lines.size()) return {};
  if (!setCategory(plan, row, category)) return {};
  QList<int> changed{row};
  const QString product = plan.lines[row].product;
  const statement::Direction direction = plan.lines[row].direction;
  // Each other readable line with the same product and direction takes the category, unless the
  // user chose its category, it is a transfer, or it already has it. Choosing 3 for a "SHOP X"
  // payment gives 3 to every other "SHOP X" payment still on a rule or default.
  for (int i = 0; i < plan.lines.size(); ++i) {
    const PlanLine& l = plan.lines[i];
    if (i == row || l.product != product || l.direction != direction || !l.date.isValid()) continue;
    if (l.source == CategorySource::User || l.transferPartner || l.category == category) continue;
    if (setCategory(plan, i, category)) changed.append(i);
  }
  return changed;
}

void carryChoices(Plan& fresh, const Plan& previous, bool keepRemember) {
  // Lines are paired by index up to the shorter plan; extra lines of either plan are left as the
  // fresh plan made them.
  const int n = int(qMin(fresh.lines.size(), previous.lines.size()));
  for (int i = 0; i < n; ++i) {
    const PlanLine& before = previous.lines[i];
    if (!before.ticked) setTicked(fresh, i, false);
    // The category the user chose; for a transfer, the one the line goes back to when unmarked.
    const bool chosen = before.transferPartner ? before.sourceBeforeTransfer == CategorySource::User
                                               : before.source == CategorySource::User;
    const int category = before.transferPartner ? before.categoryBeforeTransfer : before.category;
    // Chosen again even where the new plan gives the same one (a rule remembered from it), so
    // that the choice outlives the rule when an undo takes the rule back.
    if (chosen) setCategory(fresh, i, category);
    // A partner that is now the plan's own account is dropped, because a line cannot transfer to
    // its own account.
    if (before.transferPartner && *before.transferPartner != fresh.account) setTransfer(fresh, i, before.transferPartner);
    if (keepRemember && before.remember) setRemember(fresh, i, true);
  }
}

QList<ledger::YearMonth> addedMonths(const ApplyResult& done) {
  QList<ledger::YearMonth> months;
  for (const PlanLine& l : done.lines) {
    // Only lines that were added with a valid date count; a date YearMonth::of refuses is skipped.
    if (l.state != State::Add || !l.date.isValid()) continue;
    const auto month = ledger::YearMonth::of(l.date.year(), l.date.month());
    if (month && !months.contains(*month)) months.append(*month);
  }
  // Sorted oldest first, so added.last() in monthToShow is the newest month.
  std::sort(months.begin(), months.end());
  return months;
}

std::optional<ledger::YearMonth> monthToShow(const QList<ledger::YearMonth>& added,
                                             const std::optional<ledger::YearMonth>& shown) {
  if (added.isEmpty()) return std::nullopt;
  // The month on screen stays when lines went into it; otherwise the newest month written into is
  // shown.
  if (shown && added.contains(*shown)) return shown;
  return added.last();
}

QStringList columnChoices(const QStringList& header) {
  QStringList out{QStringLiteral("（なし）")};
  for (int i = 0; i < header.size(); ++i) {
    QString field = header[i].trimmed();
    // A field longer than 16 characters is cut to 15 plus "…", so a label's field part never
    // exceeds 16 characters.
    if (field.size() > 16) field = field.left(15) + QStringLiteral("…");
    // Labels count from 1 to match the picker positions; a blank header field shows only its
    // column number.
    out.append(field.isEmpty() ? QStringLiteral("%1列目").arg(i + 1) : QStringLiteral("%1列目：%2").arg(i + 1).arg(field));
  }
  return out;
}

std::optional<statement::Columns> columnsFromPicks(const ColumnPicks& picks, QString* problem) {
  // The reason is written only when the caller passed somewhere to put it.
  const auto refuse = [problem](const QString& why) -> std::optional<statement::Columns> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (picks.date <= 0) return refuse(QStringLiteral("日付の列を選んでください"));
  if (picks.description <= 0) return refuse(QStringLiteral("摘要の列を選んでください"));
  // Out alone, in alone, or both count as the two-column kind.
  const bool twoColumns = picks.out > 0 || picks.in > 0;
  if (picks.amount > 0 && twoColumns)
    return refuse(QStringLiteral("金額は「出金」「入金」の列か「金額（一つの列）」のどちらかで選んでください"));
  if (picks.amount <= 0 && !twoColumns)
    return refuse(QStringLiteral("金額の列（出金・入金、または金額（一つの列））を選んでください"));
  QSet<int> used;
  // Unpicked columns (0) are skipped, so only a real column picked twice is refused, e.g. date and
  // description both at 3.
  for (int pick : {picks.date, picks.description, picks.out, picks.in, picks.amount}) {
    if (pick <= 0) continue;
    if (used.contains(pick)) return refuse(QStringLiteral("%1列目が二度選ばれています").arg(pick));
    used.insert(pick);
  }
  statement::Columns c;
  // Positions become zero-based columns; an unpicked 0 becomes -1, which is how a statement marks
  // a column it lacks.
  c.date = picks.date - 1;
  c.description = picks.description - 1;
  c.out = picks.out - 1;
  c.in = picks.in - 1;
  c.amount = picks.amount - 1;
  // On success any reason left from an earlier refusal is cleared.
  if (problem) problem->clear();
  return c;
}

ColumnPicks picksOf(const statement::Columns& columns) {
  // A missing column (-1) maps back to pick 0, "（なし）".
  return {columns.date + 1, columns.description + 1, columns.out + 1, columns.in + 1, columns.amount + 1};
}

}  // namespace importing
