#include "import/layouts.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "ledger/datastore.h"
#include "ledger/journal.h"

namespace importing {

namespace {

const QChar kTab(u'\t');
constexpr int kFixedFields = 6;  // the five columns and the sign, before the header's fields

// Whether a character (one code point) goes into the file as it is: not "%", not a control
// character, and one that CP932 holds and gives back unchanged (not one the store writes as a
// look-alike, which would make the header read back differently).
bool keptAsIs(const QString& ch) {
  if (ch.size() == 1) {
    const char16_t u = ch[0].unicode();
    if (u < 0x20 || u == 0x7f || u == u'%') return false;
    if (ch[0].isSurrogate()) return false;
  }
  if (ledger::toCp932Forms(ch) != ch) return false;
  QByteArray bytes;
  QString back;
  return ledger::encodeCp932(ch, &bytes) && ledger::decodeCp932(bytes, &back) && back == ch;
}

QString escapeField(const QString& field) {
  QString out;
  for (qsizetype i = 0; i < field.size();) {
    const qsizetype len = field[i].isHighSurrogate() && i + 1 < field.size() && field[i + 1].isLowSurrogate() ? 2 : 1;
    const QString ch = field.mid(i, len);
    if (keptAsIs(ch)) {
      out += ch;
    } else {
      for (const char byte : ch.toUtf8())
        out += QLatin1Char('%') + QStringLiteral("%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    i += len;
  }
  return out;
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

// A header field as the file holds it, its "%XX" turned back into characters; empty when a "%"
// is not followed by two hexadecimal digits or the bytes they stand for are not UTF-8.
std::optional<QString> unescapeField(const QString& field) {
  if (!field.contains(QLatin1Char('%'))) return field;
  QByteArray utf8;
  qsizetype plain = 0;  // where the run of characters since the last "%XX" starts
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] != QLatin1Char('%')) continue;
    utf8 += field.mid(plain, i - plain).toUtf8();
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = hexDigit(field[i + 1]), low = hexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    utf8 += char(high * 16 + low);
    i += 2;
    plain = i + 1;
  }
  utf8 += field.mid(plain).toUtf8();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(utf8);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// A column as the file holds it: "" for none, else a number from 1. -2 when it is neither.
int columnOfField(const QString& field) {
  if (field.isEmpty()) return -1;
  static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
  if (!digits.match(field).hasMatch() || field.toInt() < 1) return -2;
  return field.toInt() - 1;
}

QString fieldOfColumn(int column) { return column >= 0 ? QString::number(column + 1) : QString(); }

// Columns a statement can be read with: a date and a description column, one amount column or
// an out and/or in column (not both kinds), no column twice.
bool usable(const statement::Columns& c) {
  if (c.date < 0 || c.description < 0) return false;
  if ((c.amount >= 0) == (c.out >= 0 || c.in >= 0)) return false;
  const int all[] = {c.date, c.description, c.out, c.in, c.amount};
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      if (all[i] >= 0 && all[i] == all[j]) return false;
  return true;
}

bool hasText(const QStringList& header) {
  return std::any_of(header.cbegin(), header.cend(), [](const QString& f) { return !f.isEmpty(); });
}

QString signText(statement::AmountSign sign) {
  return sign == statement::AmountSign::Card ? QStringLiteral("正が支払い") : QStringLiteral("正が入金");
}

}  // namespace

QString layoutLine(const KeptLayout& kept) {
  QStringList fields;
  const statement::Columns c = kept.layout.columns.value_or(statement::Columns{});
  fields << fieldOfColumn(c.date) << fieldOfColumn(c.description) << fieldOfColumn(c.out) << fieldOfColumn(c.in)
         << fieldOfColumn(c.amount);
  fields << (!kept.layout.sign ? QString()
             : *kept.layout.sign == statement::AmountSign::Card ? QStringLiteral("out")
                                                                 : QStringLiteral("in"));
  for (const QString& h : kept.header) fields << escapeField(h);
  return fields.join(kTab);
}

std::optional<KeptLayout> parseLayoutLine(const QString& line) {
  const QStringList fields = line.split(kTab);
  if (fields.size() <= kFixedFields) return std::nullopt;
  int columns[5];
  bool anyColumn = false;
  for (int i = 0; i < 5; ++i) {
    columns[i] = columnOfField(fields[i]);
    if (columns[i] == -2) return std::nullopt;
    anyColumn = anyColumn || columns[i] >= 0;
  }
  KeptLayout kept;
  if (anyColumn) {
    const statement::Columns c{columns[0], columns[1], columns[2], columns[3], columns[4]};
    if (!usable(c)) return std::nullopt;
    kept.layout.columns = c;
  }
  const QString& sign = fields[5];
  if (sign == QStringLiteral("out"))
    kept.layout.sign = statement::AmountSign::Card;
  else if (sign == QStringLiteral("in"))
    kept.layout.sign = statement::AmountSign::Bank;
  else if (!sign.isEmpty())
    return std::nullopt;
  if (kept.layout.empty()) return std::nullopt;
  for (qsizetype i = kFixedFields; i < fields.size(); ++i) {
    const auto h = unescapeField(fields[i]);
    if (!h) return std::nullopt;
    kept.header << *h;
  }
  if (!hasText(kept.header)) return std::nullopt;
  return kept;
}

Layouts Layouts::read(const ledger::Book& book) {
  Layouts r;
  const std::optional<QStringList> lines = ledger::readOptionalLines(book, kLayoutsFile, &r.problem);
  if (!lines) {
    r.ok = false;
    return r;
  }
  for (const QString& line : *lines)
    if (const auto kept = parseLayoutLine(line)) r.layouts.append(*kept);
  return r;
}

std::optional<Layout> Layouts::of(const QStringList& header) const {
  for (const KeptLayout& kept : layouts)
    if (kept.header == header) return kept.layout;
  return std::nullopt;
}

std::optional<QStringList> layoutKeyOf(const statement::Statement& read) {
  if (read.format != statement::Format::Csv || !hasText(read.header)) return std::nullopt;
  // A record with a date is a line of a file without a header row: the next file's first line
  // will differ, so nothing could be found by it.
  for (const QString& field : read.header)
    if (statement::parseDate(field)) return std::nullopt;
  return read.header;
}

bool rememberLayout(const ledger::Book& book, const KeptLayout& kept, QString* problem) {
  auto fail = [&](const QString& why) {
    if (problem) *problem = why;
    return false;
  };
  if (!hasText(kept.header)) return fail(QStringLiteral("覚える見出しの行がありません"));
  if (kept.layout.empty()) return fail(QStringLiteral("覚える列も金額の向きもありません"));
  const QString text = layoutLine(kept);
  if (parseLayoutLine(text) != kept) return fail(QStringLiteral("この列の指定は覚えられません"));
  // The file is read under the book's writer lock, as it is written. A file that does not read is
  // left as it is: writing would lose its lines.
  ledger::Operation op(book, QStringLiteral("取込様式の保存"));
  QString unread;
  const std::optional<QStringList> before = ledger::readOptionalLines(book, kLayoutsFile, &unread);
  if (!before) return fail(unread);
  const QStringList lines = ledger::withLineReplaced(*before, text, [&](const QString& line) {
    const auto old = parseLayoutLine(line);
    return old && old->header == kept.header;
  });
  if (lines == *before) return true;
  const ledger::WriteResult w = ledger::writeLines(book, kLayoutsFile, lines);
  if (!w) return fail(w.error);
  return true;
}

QString keptLayoutNote(const Layout& used, const QStringList& header) {
  QStringList parts;
  if (used.columns) {
    const statement::Columns& c = *used.columns;
    const auto named = [&](const QString& what, int col) {
      QString text = QStringLiteral("%1 %2列目").arg(what).arg(col + 1);
      if (col < header.size() && !header[col].isEmpty()) text += QStringLiteral("（%1）").arg(header[col]);
      return text;
    };
    parts << named(QStringLiteral("日付"), c.date) << named(QStringLiteral("摘要"), c.description);
    if (c.out >= 0) parts << named(QStringLiteral("出金"), c.out);
    if (c.in >= 0) parts << named(QStringLiteral("入金"), c.in);
    if (c.amount >= 0) parts << named(QStringLiteral("金額"), c.amount);
  }
  if (used.sign) parts << signText(*used.sign);
  const QString what = used.columns && used.sign ? QStringLiteral("列と金額の向き")
                       : used.columns            ? QStringLiteral("列")
                                                 : QStringLiteral("金額の向き");
  return QStringLiteral("前に指定した%1で読みました（%2）").arg(what, parts.join(QStringLiteral("、")));
}

LayoutRead readWithKeptLayout(const ledger::Book& book, const QString& path, const statement::ReadOptions& options) {
  LayoutRead r;
  r.statement = statement::readStatementFile(path, options);
  const auto key = layoutKeyOf(r.statement);
  if (!key) return r;
  // Read even when the options name everything, so that a file that does not read is told
  // (nothing can be kept in it then).
  const Layouts layouts = Layouts::read(book);
  if (layouts.ok && (!options.columns || !options.sign)) {
    if (const auto kept = layouts.of(*key)) {
      Layout use;
      if (!options.columns) use.columns = kept->columns;
      if (!options.sign) use.sign = kept->sign;
      if (!use.empty()) {
        statement::ReadOptions again = options;
        if (use.columns) again.columns = use.columns;
        if (use.sign) again.sign = use.sign;
        statement::Statement read = statement::readStatementFile(path, again);
        // A sign is no part of reading a statement of an out and an in column.
        if (read.ok && !read.sign) use.sign.reset();
        if (!read.ok) {
          r.statement.notes << QStringLiteral("前に指定した列では読めないため、使いませんでした（%1）").arg(read.error);
        } else if (!use.empty()) {
          read.notes << keptLayoutNote(use, read.header);
          r.statement = std::move(read);
          r.used = use;
        }
      }
    }
  }
  if (!layouts.ok) {
    QString note = layouts.problem + QStringLiteral("。前に指定した列や金額の向きは使わずに読みました");
    if (r.statement.ok && (options.columns || (options.sign && r.statement.sign)))
      note += QStringLiteral("。指定した列や金額の向きも覚えません");
    r.statement.notes << note;
    return r;
  }
  if (!r.statement.ok) return r;
  KeptLayout keep;
  keep.header = *key;
  keep.layout.columns = options.columns ? options.columns : r.used.columns;
  keep.layout.sign = options.sign ? options.sign : r.used.sign;
  if (!r.statement.sign) keep.layout.sign.reset();
  if (keep.layout.columns && !usable(*keep.layout.columns)) keep.layout.columns.reset();
  if (!keep.layout.empty()) r.keep = keep;
  return r;
}

}  // namespace importing
