#include "report/report_logic.h"

#include <QHash>
#include <array>
#include <cmath>

#include "ledger/categorymenu.h"
#include "ledger/clock.h"
#include "ledger/fieldreader.h"
#include "ledger/ledgerfiles.h"
#include "ledger/accounts.h"
#include "ledger/numbers.h"
#include "ledger/journal.h"
#include "ledger/steadyread.h"

namespace report {
namespace {

using Sums = CategorySums;
using Rows = std::array<QString, kReportCategories + 1>;

const QString kCrLf = QStringLiteral("\r\n");
const QString kEightBlanks = QStringLiteral("        ");

// The last n characters of the text (the whole text when shorter).
QString lastChars(const QString& text, qsizetype n) { return text.size() <= n ? text : text.right(n); }

// A sum in a field of `width` characters: right-aligned blank-or-minus form; a longer text
// loses its leading characters.
QString sumField(double value, qsizetype width) {
  // A whole sum (every sum of yen) is written here digit by digit: the table has a cell for
  // every month and category.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char16_t text[32];
    qsizetype at = 32;
    const qint64 whole = qint64(value);
    quint64 digits = whole < 0 ? quint64(-whole) : quint64(whole);
    do {
      text[--at] = char16_t(u'0' + digits % 10);
      digits /= 10;
    } while (digits);
    text[--at] = whole < 0 ? u'-' : u' ';
    for (int blank = 0; blank < 8; ++blank) text[--at] = u' ';
    const qsizetype size = 32 - at;
    const qsizetype shown = size <= width ? size : width;
    return QString(reinterpret_cast<const QChar*>(text + 32 - shown), shown);
  }
  return lastChars(kEightBlanks + ledger::blankOrMinus(value), width);
}

// A total with thousands separators ("###,###,###"): rounded to a whole number, commas every
// three digits, "-" in front of a negative total; a total of 0 gives the empty text.
QString withThousands(double value) {
  const double whole = std::round(value);
  if (whole == 0.0) return QString();
  QString digits = QString::number(std::fabs(whole), 'f', 0);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// The year as four digits ("0000" format), of which the file names take the last two.

// A number read from a box, rounded to a whole number; -1 (refused later) when far outside any
// year or month.
int wholeFrom(const QString& text) {
  const double v = ledger::numberReading(text);
  if (!(std::fabs(v) < 1e6)) return -1;
  return int(std::lround(v));
}

bool rangeUsable(const Range& r) {
  auto yearOk = [](int y) { return y >= 0 && y <= 9999; };
  auto monthOk = [](int m) { return m >= 1 && m <= 12; };
  if (!yearOk(r.firstYear) || !yearOk(r.lastYear) || !monthOk(r.firstMonth) || !monthOk(r.lastMonth)) return false;
  return r.firstYear * 12 + r.firstMonth <= r.lastYear * 12 + r.lastMonth;
}

}  // namespace

// Adds one month ledger file to the month's sums by the report's rule; `seen`, when given, is
// told of every line counted. A line that cannot be placed ends the file there, with a warning;
// what came before counts.
void tallyFile(const ledger::Book& book, const QString& fileName, CategorySums& sums, QStringList& warnings,
               const LineCounted& seen) {
  const ledger::FileText file = ledger::readText(book, fileName);
  if (!file.ok) {
    warnings.append(QStringLiteral("%1（このファイルは集計に入れていません）").arg(file.error));
    return;
  }
  tallyText(fileName, file.text, sums, warnings, seen);
}

bool tallyText(const QString& fileName, const QString& text, CategorySums& sums, QStringList& warnings,
               const LineCounted& seen, const LineRead& read) {
  const QString restLeftOut = QStringLiteral("この行から後は集計に入れていません");
  ledger::LineReader lines(text);
  ledger::EntryLine line;
  while (lines.next(&line)) {
    if (!line.isEntry()) {
      warnings.append(QStringLiteral("%1 の %2 行目が読めません（項目数が合いません）。%3")
                          .arg(fileName).arg(line.number).arg(restLeftOut));
      return false;
    }
    const ledger::LedgerLineView& e = line.entry();
    const QStringView d = e.f1;
    const double c = ledger::numberReading(e.f2);
    // The amount is read once: for `read` when there is one, then for the sum.
    std::optional<double> amount;
    if (read) read(c, *(amount = ledger::numberReading(e.f3)));
    if (c == ledger::kTransferOutCategory || c == ledger::kTransferInCategory) continue;
    if (c == ledger::kIncomeCategory && d.contains(u"繰越")) continue;
    const double place = std::nearbyint(c);
    if (place < 0 || place > kReportCategories) {
      warnings.append(QStringLiteral("%1 の %2 行目の項目番号「%3」は集計できません。%4")
                          .arg(fileName).arg(line.number).arg(e.f2.toString(), restLeftOut));
      return false;
    }
    if (d.size() < 2) {
      warnings.append(QStringLiteral("%1 の %2 行目の日付が短すぎます。%3").arg(fileName).arg(line.number).arg(restLeftOut));
      return false;
    }
    const int k = int(place);
    sums[k] += amount ? *amount : ledger::numberReading(e.f3);
    if (seen) seen(k, d, e.f3);
  }
  return true;
}

QHash<QString, QString> monthFileIndex(const ledger::Book& book) {
  QHash<QString, QString> files;
  for (const QString& n :
       ledger::listNames(book, [](const QString& n) { return ledger::parseMonthFileName(n).has_value(); }))
    files.insert(n.toLower(), n);
  return files;
}

void tallyMonth(const ledger::Book& book, const QHash<QString, QString>& files, const ledger::YearMonth& month,
                CategorySums& sums, QStringList& warnings, const LineCounted& seen) {
  // One key, its account digits set in place for each account.
  QString wanted = ledger::monthFileName(QStringLiteral("00"), month)->toLower();
  for (int a = 0; a <= ledger::kMaxAccount; ++a) {
    wanted[1] = QChar(char16_t(u'0' + a / 10));
    wanted[2] = QChar(char16_t(u'0' + a % 10));
    const auto found = files.constFind(wanted);
    if (found == files.cend()) continue;
    tallyFile(book, found.value(), sums, warnings, seen);
  }
}

std::optional<QStringList> reportCategoryNames(const ledger::Book& book, QString* error) {
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book);
  if (!menu.ok) {
    if (error) *error = menu.error + QStringLiteral("。集計できません");
    return std::nullopt;
  }
  if (menu.count() > ledger::kMenuLines) {
    if (error)
      *error = QStringLiteral("menuna.dat の行が %1 行あります（%2 行までです）。集計できません")
                   .arg(menu.count())
                   .arg(ledger::kMenuLines);
    return std::nullopt;
  }
  return menu.names();
}

Range rangeFromTexts(const QString& firstYear, const QString& firstMonth, const QString& lastYear,
                     const QString& lastMonth) {
  return Range{wholeFrom(firstYear), wholeFrom(firstMonth), wholeFrom(lastYear), wholeFrom(lastMonth)};
}

QString progressText(const ledger::YearMonth& month) {
  return month.yy() + QLatin1Char('/') + month.mm() + QStringLiteral("処理中");
}

QString ReportResult::text() const {
  qsizetype size = 0;
  for (const QString& l : lines) size += l.size() + 2;
  QString out;
  out.reserve(size);
  for (const QString& l : lines) {
    out += l;
    out += kCrLf;
  }
  return out;
}

namespace {
ReportResult buildReportOnce(const ledger::Book& book, const Range& range, Layout layout, const Progress& progress);
}  // namespace

ReportResult buildReport(const ledger::Book& book, const Range& range, Layout layout, const Progress& progress) {
  // Read again, from the first month, when another program acted during the reading.
  return ledger::readSteadily(book, [&] { return buildReportOnce(book, range, layout, progress); });
}

namespace {
ReportResult buildReportOnce(const ledger::Book& book, const Range& range, Layout layout, const Progress& progress) {
  ReportResult result;

  // The category names: the text before the first comma of each menu line.
  const std::optional<QStringList> menuNames = reportCategoryNames(book, &result.error);
  if (!menuNames) {
    result.outcome = ReportResult::Status::MenuProblem;
    return result;
  }
  const QStringList& names = *menuNames;

  if (!rangeUsable(range)) {
    result.outcome = ReportResult::Status::RangeRefused;
    result.status = kRangeRefused;
    return result;
  }

  // One listing of the folder for the whole report: the month ledger files by lower-case name.
  const QHash<QString, QString> files = monthFileIndex(book);
  Rows rows;
  QString heading;
  QString footing;
  if (layout == Layout::Subtotal) {
    heading = QStringLiteral("【項目　】");
    const QString fill(6, QChar(0x3000));
    for (int c = 1; c <= kReportCategories; ++c)
      rows[c] = QStringLiteral("【") + (names.value(c - 1) + fill).left(4) + QStringLiteral("】");
    footing = QStringLiteral("支出の合計");
  }

  const int last = range.lastYear * 12 + range.lastMonth;
  int y = range.firstYear;
  int m = range.firstMonth;
  while (y * 12 + m <= last) {
    ++result.months;
    Sums sums{};
    if (layout == Layout::Full)
      for (QString& r : rows) r.clear();
    // A typed year names the files of its last two digits (24 and 2024 alike): the month of
    // those digits by the century rule.
    const ledger::YearMonth month = *ledger::YearMonth::fromTwoDigits(y % 100, m);
    const QString yy = month.yy();
    const QString mm = month.mm();
    if (progress) progress(month);

    LineCounted seen;
    if (layout == Layout::Full)
      seen = [&rows](int k, QStringView d, QStringView amountText) {
        QString& row = rows[k];
        row += d.mid(2);
        row += QLatin1Char('(');
        row += amountText;
        row += QLatin1Char(')');
      };
    tallyMonth(book, files, month, sums, result.warnings, seen);

    double spending = 0.0;
    for (int c = 2; c <= kReportCategories; ++c) spending += sums[c];

    if (layout == Layout::Full) {
      result.lines.append(QStringLiteral("【項　目　　小計】") + yy + QStringLiteral("年") + mm + QStringLiteral("月"));
      for (int c = 1; c <= kReportCategories; ++c) {
        QString line = QStringLiteral("【") + (names.value(c - 1) + QStringLiteral("      ")).left(6) + sumField(sums[c], 8) +
                       QStringLiteral("】:");
        line += rows[c];
        result.lines.append(line);
      }
      result.lines.append(QStringLiteral("支出計 ") + withThousands(spending));
      result.lines.append(QString());
    } else {
      heading += QLatin1Char(' ') + yy + QStringLiteral("年") + mm + QStringLiteral("月");
      for (int c = 1; c <= kReportCategories; ++c) rows[c] += sumField(sums[c], 9);
      footing += sumField(spending, 9);
    }

    if (++m >= 13) {
      m = 1;
      ++y;
    }
  }

  if (layout == Layout::Subtotal) {
    if (result.months > 8) result.status = kRangeTooLong;
    result.lines.append(QStringLiteral("　　　各月項目毎集計表    作成日:") + ledger::today().toString(QStringLiteral("yyyy-MM-dd")) +
                        QStringLiteral("      QUILMO"));
    result.lines.append(heading);
    for (int c = 1; c <= kReportCategories; ++c) result.lines.append(rows[c]);
    result.lines.append(footing);
  }
  return result;
}
}  // namespace

std::optional<double> fontSizeFrom(const QString& text) {
  const double size = ledger::numberReading(text);
  if (size >= 1.0 && size <= 144.0) return size;
  return std::nullopt;
}

QString reportTextProblem(const QString& reportText) {
  if (ledger::encodeCp932(reportText, nullptr)) return QString();
  const QStringList lines = ledger::splitLines(reportText);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString bad = ledger::firstUnencodable(lines[i]);
    if (!bad.isEmpty())
      return QStringLiteral("%1 行目の「%2」は Shift-JIS(CP932) にない文字です。直してからもう一度出力してください")
          .arg(i + 1)
          .arg(bad);
  }
  return QStringLiteral("Shift-JIS(CP932) にない文字があります。直してからもう一度出力してください");
}

ledger::WriteResult writeReportFile(const ledger::Book& book, const QString& fileName, const QString& reportText) {
  const QString name = fileName.trimmed();
  if (name.isEmpty()) return {false, QStringLiteral("出力ファイル名が空です。ファイル名を入れてください")};

  QString text;
  text.reserve(reportText.size() + reportText.size() / 16 + 2);
  for (qsizetype i = 0; i < reportText.size(); ++i) {
    const QChar ch = reportText[i];
    if (ch == QLatin1Char('\r')) {
      if (i + 1 < reportText.size() && reportText[i + 1] == QLatin1Char('\n')) ++i;
      text += kCrLf;
    } else if (ch == QLatin1Char('\n')) {
      text += kCrLf;
    } else {
      text += ch;
    }
  }
  text += kCrLf;

  const QString problem = reportTextProblem(text);
  if (!problem.isEmpty()) return {false, QStringLiteral("%1 に書き出せません。%2").arg(name, problem)};
  QByteArray bytes;
  ledger::encodeCp932(text, &bytes);
  return ledger::writeFileAt(book, name, bytes);
}

QStringList monthItems() {
  QStringList items;
  for (int m = 1; m <= 12; ++m) items.append(ledger::blankOrMinus(m));
  return items;
}

QStringList yearItems(const QDate& today) {
  QStringList items;
  for (int k = 0; k <= 10; ++k) items.append(ledger::blankOrMinus(today.year() - k));
  return items;
}

}  // namespace report
