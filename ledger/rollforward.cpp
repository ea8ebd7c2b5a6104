#include "ledger/rollforward.h"

#include "ledger/datastore.h"
#include "ledger/fieldreader.h"
#include "ledger/helpers.h"
#include "ledger/journal.h"
#include "ledger/ledgerfiles.h"
#include "ledger/ledgerline.h"
#include "ledger/ledgerops.h"
#include "ledger/numbers.h"

#include <cstring>

namespace ledger {

MonthRead readMonthForWrite(const Book& book, const QString& name) {
  MonthRead r;
  r.name = resolveName(book, name);
  const FileBytes fb = readBytes(book, name);
  r.exists = fb.exists;
  if (!fb.exists) {
    r.ok = true;
    return r;
  }
  if (!fb.ok) {
    r.problem = fb.error;
    return r;
  }
  r.bytes = fb.bytes;
  QString text;
  if (!decodeCp932(fb.bytes, &text)) {
    r.problem = QStringLiteral("%1 にShift-JIS(CP932)でない文字があります").arg(r.name);
    return r;
  }
  QList<LedgerLineView> views;
  r.problem = checkedEntries(r.name, text, &views);
  if (!r.problem.isEmpty()) return r;
  r.entries.reserve(views.size());
  for (const LedgerLineView& e : views) r.entries.append(EntryValue::of(e));
  r.ok = true;
  return r;
}

CarryRewrite rewriteCarryOver(const MonthRead& month, const YearMonth& monthOfFile, double balance) {
  CarryRewrite out;
  const QString carried = blankOrMinus(balance);
  if (!month.exists) {
    encodeCp932(carryOverLine(monthOfFile, carried) + QStringLiteral("\r\n"), &out.bytes);
    out.net = balance;
    return out;
  }
  // Every line keeps its bytes but a carry-over line's amount. Only a line whose bytes hold those
  // of "繰越" can be one (the two characters have one encoding each, and neither holds a line-end
  // byte), so the bytes are searched for them and only the lines found are decoded and read;
  // the bytes between are taken over as they are.
  static const QByteArray carryMark = [] {
    QByteArray b;
    encodeCp932(QStringLiteral("繰越"), &b);
    return b;
  }();
  const QByteArray& in = month.bytes;
  const qsizetype n = in.size();
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  bool seen = false;
  QByteArray bytes;
  qsizetype copied = 0;  // the bytes of `in` before this are in `bytes`
  // The C library's search for a short needle reads the bytes far faster than a byte array's own.
  const auto find = [&](qsizetype from) -> qsizetype {
    const void* at = ::memmem(in.constData() + from, size_t(n - from), carryMark.constData(), size_t(carryMark.size()));
    return at ? static_cast<const char*>(at) - in.constData() : -1;
  };
  for (qsizetype found = find(0); found >= 0;) {
    qsizetype begin = found;
    while (begin > 0 && !isEnd(in[begin - 1])) --begin;
    qsizetype end = found + carryMark.size();
    while (end < n && !isEnd(in[end])) ++end;
    QString line;
    decodeCp932(in.sliced(begin, end - begin), &line);
    const std::optional<LedgerLine> parsed = readLedgerLine(line);
    if (parsed && parsed->isCarryOver()) {
      seen = true;
      const qsizetype at = amountFieldStart(line);
      QByteArray replaced;
      if (at >= 0 && encodeCp932(line.left(at) + carried, &replaced)) {
        if (bytes.isEmpty()) bytes.reserve(n + 32);
        bytes.append(QByteArrayView(in).sliced(copied, begin - copied));
        bytes.append(replaced);
        copied = end;
      }
    }
    found = end < n ? find(end) : -1;
  }
  if (copied == 0)
    bytes = in;
  else
    bytes.append(QByteArrayView(in).sliced(copied));
  double net = 0.0;
  for (const EntryValue& e : month.entries) {
    const double a = e.carryOver ? balance : e.amount;
    net += e.income ? a : -a;
  }
  if (!seen) {
    QByteArray line;
    encodeCp932(carryOverLine(monthOfFile, carried) + QStringLiteral("\r\n"), &line);
    bytes = withLineEnd(bytes) + line;
    net += balance;
  }
  out.bytes = bytes;
  out.net = net;
  out.changed = bytes != month.bytes;
  return out;
}

double readMonthNet(const Book& book, const QString& account, const YearMonth& month, double fallback) {
  const auto name = monthFileName(account, month);
  if (!name) return fallback;
  const LedgerRead read = readLedger(book, *name);
  if (!read.complete) return fallback;
  return monthNet(read.entries);
}

namespace {

enum class CarryOutcome { Written, Unreadable, WriteFailed, Invalid };

// The month file as readMonthForWrite reads it, or as the caller knows it was just written.
MonthRead readOrKnown(const Book& book, const QString& name, const KnownMonths* known) {
  if (known) {
    if (const auto it = known->constFind(name.toLower()); it != known->constEnd()) return it.value();
  }
  return readMonthForWrite(book, name);
}

// Sets the carry-over of one month; `net` gets the month's net with the new carry-over (also
// when the file could not be written: the balance still counts its entries), `written` the
// month's new content.
CarryOutcome carryInto(const Book& book, const QString& account, const YearMonth& month, double balance,
                       Problems& problems, double* net, QByteArray* written, const KnownMonths* known = nullptr) {
  const auto name = monthFileName(account, month);
  if (!name) return CarryOutcome::Invalid;
  const MonthRead read = readOrKnown(book, *name, known);
  if (!read.ok) {
    problems.add(read.problem + QStringLiteral("。このファイルと、それより後の月の繰越は更新していません。"));
    return CarryOutcome::Unreadable;
  }
  const CarryRewrite rw = rewriteCarryOver(read, month, balance);
  if (net) *net = rw.net;
  if (written) *written = rw.bytes;
  if (read.exists && !rw.changed) return CarryOutcome::Written;
  const WriteResult w = writeBytes(book, *name, rw.bytes);
  if (!w) {
    problems.add(w.error);
    return CarryOutcome::WriteFailed;
  }
  return CarryOutcome::Written;
}

}  // namespace

bool writeCarryOver(const Book& book, const QString& account, const YearMonth& month, double balance,
                    Problems& problems, double* net) {
  QByteArray written;
  const CarryOutcome c = carryInto(book, account, month, balance, problems, net, &written);
  if (c != CarryOutcome::Written) return false;
  // "file.tmp" keeps a copy of the rewritten month, as it always has.
  const WriteResult w = writeBytes(book, kScratchFile, written);
  if (!w) problems.add(w.error);
  return true;
}

bool saveBalance(const Book& book, const QString& account, double balance, Problems& problems) {
  const auto name = balanceFileName(account);
  if (!name) return false;
  const WriteResult w = writeLines(book, *name, {printForm(balance)});
  if (!w) problems.add(w.error);
  return w.ok;
}

QStringList rollForwardFiles(const QString& account, const YearMonth& from) {
  QStringList names;
  const YearMonth stop = YearMonth::thisMonth();
  if (!balanceFileName(account) || from > stop) return names;
  for (YearMonth m = from; m < stop;) {
    m = m.next();
    names.append(*monthFileName(account, m));
  }
  names.append(*balanceFileName(account));
  names.append(kScratchFile);
  return names;
}

void rollForward(const Book& book, const QString& account, const YearMonth& from, Problems& problems,
                 const KnownMonths* known) {
  const YearMonth stop = YearMonth::thisMonth();
  if (!balanceFileName(account) || from > stop) return;

  // The start month's own file: one that cannot be read stops the roll-forward before it
  // carries a wrong balance anywhere.
  const MonthRead first = readOrKnown(book, *monthFileName(account, from), known);
  if (!first.ok) {
    problems.add(first.problem + QStringLiteral("。繰越と残高は更新していません。"));
    return;
  }
  double v = monthNet(first.entries);
  // The files this roll-forward may change go into a running operation's journal together.
  if (operationRunning(book)) willChange(book, rollForwardFiles(account, from));
  QByteArray lastWritten;
  bool lastExisted = false;
  for (YearMonth m = from; m < stop;) {
    m = m.next();
    double net = v;
    lastExisted = fileExists(book, *monthFileName(account, m));
    const CarryOutcome c = carryInto(book, account, m, v, problems, &net, &lastWritten, known);
    if (c == CarryOutcome::Unreadable || c == CarryOutcome::Invalid) return;
    v = net;
  }
  // "file.tmp" keeps a copy of the last month the roll-forward rewrote, as it always has (it
  // is written once here, not once per month); a month it only created leaves none.
  if (from < stop) {
    if (lastExisted) {
      const WriteResult w = writeBytes(book, kScratchFile, lastWritten);
      if (!w) problems.add(w.error);
    } else if (!removeFile(book, kScratchFile)) {
      problems.add(QStringLiteral("%1 を削除できませんでした").arg(kScratchFile));
    }
  }
  saveBalance(book, account, v, problems);
}

}  // namespace ledger
