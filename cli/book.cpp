/*
 * Reads month files into memory for the command line. readBook lists the data folder once, files
 * Z-and-two-digit names as balance files, sets aside names with a bad month, and hands each month
 * file in range to readMonthFile. readMonthFile keeps one of two results: all of a file's entries
 * with their line numbers and month net, or no entries and the first faulty line. find and
 * sameAmount then serve the checks.
 */
#include "cli/book.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerops.h"

using namespace ledger;

namespace cli {

namespace {

// Splits bytes into lines at CR LF, CR or LF (CP932 never uses those bytes inside a character).
QList<QByteArray> byteLines(const QByteArray& bytes) {
  // Example: "a\r\n\nb" gives a, an empty line, then b; a final line break adds no empty last
  // line.
  QList<QByteArray> out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    out.append(bytes.mid(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) out.append(bytes.mid(start));
  return out;
}

}  // namespace

MonthFile readMonthFile(const ledger::Book& book, const QString& name, const ledger::MonthFileParts& parts) {
  MonthFile f;
  f.name = name;
  f.account = parts.account;
  if (parts.month) f.month = *parts.month;
  const FileText ft = readText(book, name);
  if (!ft.ok) {
    // Read again as bytes, which only a file that could not be read or decoded costs: a file
    // that reads but does not decode is named with its first line that does not.
    const FileBytes fb = readBytes(book, name);
    if (!fb.ok) {
      f.problem = fb.error;
      return f;
    }
    const QList<QByteArray> lines = byteLines(fb.bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (!decodeCp932(lines[i], nullptr)) {
        // 1-based; stays 0 when every line decodes on its own.
        f.problemLine = int(i + 1);
        break;
      }
    }
    f.problem = QStringLiteral("Shift-JIS(CP932)として読めないバイトがあります");
    return f;
  }
  f.text = ft.text;
  LineReader lines(f.text);
  EntryLine line;
  while (lines.next(&line)) {
    if (!line.isEntry()) {
      f.problemLine = line.number;
      f.problem = QStringLiteral("項目が3つではありません（%1個）。品目の「,」などで行が崩れています").arg(line.fields.count);
      // Entries read so far are dropped, so an unreadable file never offers a partial list.
      f.entries.clear();
      f.lineOf.clear();
      return f;
    }
    f.entries.append(line.entry());
    f.lineOf.append(line.number);
  }
  // Read as one text, a quote left open runs across line ends.
  if (!unreadableLineProblem(name, f.text).isEmpty()) {
    f.problemLine = 0;
    LineReader again(f.text);
    while (again.next(&line))
      if (line.text.contains(QLatin1Char('"'))) {
        f.problemLine = line.number;
        break;
      }
    f.problem = QStringLiteral("引用符「\"」の対応が合いません");
    f.entries.clear();
    f.lineOf.clear();
    return f;
  }
  f.readable = true;
  f.net = monthNet(f.entries);
  return f;
}

const MonthFile* BookContents::find(const QString& account, int index) const {
  const auto it = months.constFind(account);
  if (it == months.constEnd()) return nullptr;
  // Null when the account, or that month of it, has no file.
  for (const MonthFile& f : *it)
    if (f.month.index() == index) return &f;
  return nullptr;
}

BookContents readBook(const ledger::Book& book, std::optional<int> from, std::optional<int> to) {
  BookContents contents;
  static const QRegularExpression balance(QStringLiteral("^Z(\\d\\d)$"), QRegularExpression::CaseInsensitiveOption);
  contents.allNames = listNames(book, [](const QString&) { return true; });
  contents.allNames.sort();
  for (const QString& n : std::as_const(contents.allNames)) {
    // Matched in either case and never read as a month.
    if (const auto b = balance.match(n); b.hasMatch()) {
      contents.balanceFiles.insert(b.captured(1), n);
      continue;
    }
    const auto parts = parseMonthFileName(n);
    if (!parts) continue;
    if (!parts->month) {
      contents.badMonthNames.append(n);
      continue;
    }
    const int idx = parts->month->index();
    // Both bounds are inclusive.
    if ((from && idx < *from) || (to && idx > *to)) continue;
    contents.months[parts->account].append(readMonthFile(book, n, *parts));
  }
  // The listing is sorted by name, so each account's files are put in month order here; the
  // carry-over checks rely on that order.
  for (auto& list : contents.months)
    std::sort(list.begin(), list.end(), [](const MonthFile& a, const MonthFile& b) { return a.month < b.month; });
  return contents;
}

bool sameAmount(double a, double b) {
  // Example: for 1000000 and 1000000.0005 the tolerance is 0.001, so they are the same; for
  // amounts below 1 it stays 1e-9.
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace cli
