#include "cli/book.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "ledger/datastore.h"
#include "ledger/helpers.h"
#include "ledger/ledgerops.h"

using namespace ledger;

namespace cli {

std::optional<MonthName> parseMonthName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^G(\\d\\d)(\\d\\d)(\\d\\d)\\.d20$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const auto m = pattern.match(name);
  if (!m.hasMatch()) return std::nullopt;
  return MonthName{m.captured(1), m.captured(2), m.captured(3)};
}

namespace {

// Splits bytes into lines at CR LF, CR or LF (CP932 never uses those bytes inside a character).
QList<QByteArray> byteLines(const QByteArray& bytes) {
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

MonthFile readMonthFile(const ledger::Book& book, const QString& name, const MonthName& parts) {
  MonthFile f;
  f.name = name;
  f.account = parts.account;
  f.yy = parts.yy;
  f.mm = parts.mm;
  f.index = monthIndex(parts.yy, parts.mm).value_or(0);
  const FileBytes fb = readBytes(book, name);
  if (!fb.ok) {
    f.problem = fb.error;
    return f;
  }
  QString text;
  if (!decodeCp932(fb.bytes, &text)) {
    const QList<QByteArray> lines = byteLines(fb.bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (!decodeCp932(lines[i], nullptr)) {
        f.problemLine = int(i + 1);
        break;
      }
    }
    f.problem = QStringLiteral("Shift-JIS(CP932)として読めないバイトがあります");
    return f;
  }
  const QStringList lines = splitLines(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].trimmed().isEmpty()) continue;  // a blank line carries no entry
    const QStringList fields = readFields(lines[i]);
    if (fields.size() != 3) {
      f.problemLine = int(i + 1);
      f.problem = QStringLiteral("項目が3つではありません（%1個）。品目の「,」などで行が崩れています").arg(fields.size());
      f.entries.clear();
      f.lineOf.clear();
      return f;
    }
    f.entries.append(LedgerLine{fields[0], fields[1], fields[2]});
    f.lineOf.append(int(i + 1));
  }
  // Read as one text, a quote left open runs across line ends.
  if (!unreadableLineProblem(name, text).isEmpty()) {
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].contains(QLatin1Char('"'))) {
        f.problemLine = int(i + 1);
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
  for (const MonthFile& f : *it)
    if (f.index == index) return &f;
  return nullptr;
}

BookContents readBook(const ledger::Book& book, std::optional<int> from, std::optional<int> to) {
  BookContents contents;
  static const QRegularExpression balance(QStringLiteral("^Z(\\d\\d)$"), QRegularExpression::CaseInsensitiveOption);
  contents.allNames = listNames(book, [](const QString&) { return true; });
  contents.allNames.sort();
  for (const QString& n : std::as_const(contents.allNames)) {
    if (const auto b = balance.match(n); b.hasMatch()) {
      contents.balanceFiles.insert(b.captured(1), n);
      continue;
    }
    const auto parts = parseMonthName(n);
    if (!parts) continue;
    const auto idx = monthIndex(parts->yy, parts->mm);
    if (!idx) {
      contents.badMonthNames.append(n);
      continue;
    }
    if ((from && *idx < *from) || (to && *idx > *to)) continue;
    contents.months[parts->account].append(readMonthFile(book, n, *parts));
  }
  for (auto& list : contents.months)
    std::sort(list.begin(), list.end(), [](const MonthFile& a, const MonthFile& b) { return a.index < b.index; });
  return contents;
}

bool sameAmount(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

int fullYear(const QString& yy) {
  const int y = yy.toInt();
  return (y < 90 ? 2000 : 1900) + y;
}

}  // namespace cli
