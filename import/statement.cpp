#include "import/statement.h"

#include <algorithm>

#include <libofx/libofx.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cmath>

#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "ledger/numbers.h"

namespace statement {

namespace {

// ---- Small text helpers ----

bool isBlankChar(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000) || c == QChar(0x00A0);
}

// Trimmed of ASCII blanks, the ideographic space and no-break spaces.
QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && (isBlankChar(text[begin]) || text[begin].isSpace())) ++begin;
  while (end > begin && (isBlankChar(text[end - 1]) || text[end - 1].isSpace())) --end;
  return text.mid(begin, end - begin);
}

// Full-width digits, letters and signs of a short field (a date, an amount, a header name)
// turned into their ASCII forms. Only for reading such fields, never for descriptions.
QString narrowed(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

bool allAsciiDigits(QStringView text) {
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// ---- Encoding ----

bool isValidUtf8(const QByteArray& bytes) {
  QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = dec.decode(bytes);
  return !dec.hasError();
}

bool isAscii(const QByteArray& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether a text decoded as UTF-8 holds characters that a Japanese statement in UTF-8 would
// not, but that CP932 bytes read as UTF-8 give: two-byte sequences from a half-width katakana
// byte followed by another (ﾗｱ = D7 B1 reads as a Hebrew letter), and C1 control characters.
bool looksLikeMisreadCp932(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x80 && u < 0xA0) || (u >= 0x100 && u < 0x800)) return true;
  }
  return false;
}

struct Decoded {
  bool ok = false;
  QString text;
  QString encoding;
};

// The text of a CSV statement: UTF-8 (with or without a byte order mark) when the bytes are
// valid UTF-8, otherwise CP932. Pure ASCII is both; it is called UTF-8. Bytes valid in both
// whose UTF-8 reading holds characters no Japanese statement has are taken as CP932.
Decoded decodeStatementBytes(const QByteArray& bytes) {
  Decoded d;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    d.text = dec.decode(bytes.mid(3));
    if (dec.hasError()) return d;
    d.ok = true;
    d.encoding = QStringLiteral("UTF-8");
    return d;
  }
  QString cp932;
  const bool cp932Ok = ledger::decodeCp932(bytes, &cp932);
  if (isAscii(bytes) || isValidUtf8(bytes)) {
    const QString utf8 = QString::fromUtf8(bytes);
    if (!(cp932Ok && looksLikeMisreadCp932(utf8))) {
      d.ok = true;
      d.text = utf8;
      d.encoding = QStringLiteral("UTF-8");
      return d;
    }
  }
  if (!cp932Ok) return d;
  d.ok = true;
  d.text = cp932;
  d.encoding = QStringLiteral("CP932");
  return d;
}

// ---- Header names ----

// A header name as compared: full-width forms narrowed, blanks removed, a "(円)" unit dropped,
// English in lower case.
QString headerKey(const QString& name) {
  QString key = narrowed(name);
  static const QRegularExpression blanks(QStringLiteral("\\s"));
  key.remove(blanks);
  if (key.endsWith(QStringLiteral("(円)"))) key.chop(3);
  return key.toLower();
}

// The names each column goes by, best first (where a file has two, the earlier name wins).
const QStringList& dateNames() {
  static const QStringList names = {
      QStringLiteral("日付"),   QStringLiteral("取引日"),         QStringLiteral("お取引日"),
      QStringLiteral("利用日"), QStringLiteral("ご利用日"),       QStringLiteral("勘定日"),
      QStringLiteral("利用日/キャンセル日"), QStringLiteral("ご利用年月日"), QStringLiteral("取引年月日"),
      QStringLiteral("取扱日付"), QStringLiteral("月日"),
      QStringLiteral("date"),   QStringLiteral("transactiondate"), QStringLiteral("posteddate"),
      QStringLiteral("postingdate")};
  return names;
}
const QStringList& descriptionNames() {
  static const QStringList names = {
      QStringLiteral("摘要"),          QStringLiteral("内容"),
      QStringLiteral("取引先"),        QStringLiteral("お取引内容"),    QStringLiteral("取引内容"),
      QStringLiteral("利用店名"),      QStringLiteral("ご利用店名"),
      QStringLiteral("ご利用店名・商品名"), QStringLiteral("利用店名・商品名"),
      QStringLiteral("ご利用箇所"),    QStringLiteral("利用店舗"),
      QStringLiteral("入出金内容"),    QStringLiteral("摘要内容"),
      QStringLiteral("詳細1"),         QStringLiteral("description"),
      QStringLiteral("payee"),         QStringLiteral("name"),
      QStringLiteral("memo")};
  return names;
}
const QStringList& outNames() {
  static const QStringList names = {
      QStringLiteral("出金"),       QStringLiteral("出金金額"),   QStringLiteral("お引出し"),
      QStringLiteral("お支払金額"), QStringLiteral("支払金額"),   QStringLiteral("支払い金額"),
      QStringLiteral("払出金額"),   QStringLiteral("withdrawal"),
      QStringLiteral("withdrawals"), QStringLiteral("debit"),     QStringLiteral("moneyout"),
      QStringLiteral("paidout")};
  return names;
}
const QStringList& inNames() {
  static const QStringList names = {
      QStringLiteral("入金"),     QStringLiteral("入金金額"), QStringLiteral("お預入れ"),
      QStringLiteral("お預り金額"), QStringLiteral("預かり金額"), QStringLiteral("受入金額"),
      QStringLiteral("deposit"), QStringLiteral("deposits"),
      QStringLiteral("credit"),   QStringLiteral("moneyin"),  QStringLiteral("paidin")};
  return names;
}
const QStringList& cardAmountNames() {
  static const QStringList names = {QStringLiteral("利用金額"), QStringLiteral("ご利用金額"),
                                    QStringLiteral("利用金額(税込)"), QStringLiteral("ご利用額")};
  return names;
}
// A single column of money both ways: negative is money out.
const QStringList& signedAmountNames() {
  static const QStringList names = {QStringLiteral("入出金"), QStringLiteral("金額"), QStringLiteral("入金・利用額"),
                                    QStringLiteral("amount")};
  return names;
}

// The column whose name comes first in `names` (the leftmost of equals); -1 when none.
int findColumn(const QStringList& keys, const QStringList& names) {
  int best = -1, bestRank = names.size();
  for (int i = 0; i < keys.size(); ++i) {
    const int rank = names.indexOf(keys[i]);
    if (rank >= 0 && rank < bestRank) {
      best = i;
      bestRank = rank;
    }
  }
  return best;
}

struct HeaderMatch {
  Columns columns;
  AmountSign sign = AmountSign::Card;
};

std::optional<HeaderMatch> matchHeader(const QStringList& fields) {
  QStringList keys;
  for (const QString& f : fields) keys << headerKey(f);
  HeaderMatch m;
  m.columns.date = findColumn(keys, dateNames());
  m.columns.description = findColumn(keys, descriptionNames());
  const int out = findColumn(keys, outNames());
  const int in = findColumn(keys, inNames());
  const int card = findColumn(keys, cardAmountNames());
  const int english = findColumn(keys, signedAmountNames());
  if (in >= 0 || (out >= 0 && card < 0 && english < 0)) {
    // A bank statement's two columns (or one of them).
    m.columns.out = out;
    m.columns.in = in;
  } else if (card >= 0) {
    // A card statement: its single column is the amount used (お支払金額 beside it is the
    // amount billed this month, not a second direction).
    m.columns.amount = card;
  } else if (english >= 0) {
    m.columns.amount = english;
    m.sign = AmountSign::Bank;
  }
  if (m.columns.date < 0 || m.columns.description < 0) return std::nullopt;
  if (m.columns.out < 0 && m.columns.in < 0 && m.columns.amount < 0) return std::nullopt;
  return m;
}

// ---- Amounts ----

// An amount read, or why it could not be (the ledger's reading of a yen amount).
using AmountRead = ledger::YenRead;

constexpr qint64 kAmountLimit = ledger::kYenLimit;

AmountRead readAmount(const QString& original) { return ledger::readYen(original); }

// ---- CSV records ----

}  // namespace

namespace {

// The line breaks in a piece of text: CR LF, a lone CR and a lone LF each count once.
int lineBreaks(QStringView text) {
  int count = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] == QLatin1Char('\n')) {
      ++count;
    } else if (text[k] == QLatin1Char('\r')) {
      ++count;
      if (k + 1 < text.size() && text[k + 1] == QLatin1Char('\n')) ++k;
    }
  }
  return count;
}

// Where an unquoted field (or what follows a closing quote) ends: at a comma, a line end or
// the end of the text.
qsizetype fieldEnd(const QString& text, qsizetype from) {
  const QChar* s = text.constData();
  const qsizetype n = text.size();
  while (from < n && s[from] != QLatin1Char(',') && s[from] != QLatin1Char('\r') && s[from] != QLatin1Char('\n')) ++from;
  return from;
}

}  // namespace

QList<Record> splitCsvRecords(const QString& text) {
  QList<Record> records;
  const QChar* s = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  int line = 1;
  qsizetype width = 0;  // the fields of the record before: most records of a file have as many
  while (i < n) {
    Record rec;
    rec.line = line;
    rec.fields.reserve(width);
    const qsizetype start = i;
    for (;;) {
      // One field: quoted when its first character after any blanks is a double quote.
      qsizetype j = i;
      while (j < n && (s[j] == QLatin1Char(' ') || s[j] == QLatin1Char('\t'))) ++j;
      QString field;
      if (j < n && s[j] == QLatin1Char('"')) {
        i = j + 1;
        for (;;) {
          const qsizetype quote = text.indexOf(QLatin1Char('"'), i);
          if (quote < 0) {
            field += QStringView(text).mid(i);
            line += lineBreaks(QStringView(text).mid(i));
            i = n;
            rec.unclosedQuote = true;
            break;
          }
          field += QStringView(text).mid(i, quote - i);
          line += lineBreaks(QStringView(text).mid(i, quote - i));
          if (quote + 1 < n && s[quote + 1] == QLatin1Char('"')) {
            field += QLatin1Char('"');
            i = quote + 2;
          } else {
            i = quote + 1;
            break;
          }
        }
        // Anything between the closing quote and the comma is kept as it stands.
        const qsizetype k = fieldEnd(text, i);
        field += QStringView(text).mid(i, k - i);
        i = k;
      } else {
        const qsizetype k = fieldEnd(text, i);
        field = text.mid(i, k - i);
        i = k;
      }
      rec.fields << std::move(field);
      if (i < n && s[i] == QLatin1Char(',')) {
        ++i;
        continue;
      }
      rec.text = text.mid(start, i - start);
      if (i < n) {
        // The record's line end.
        if (s[i] == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n')) ++i;
        ++i;
        ++line;
      }
      break;
    }
    width = rec.fields.size();
    records << std::move(rec);
  }
  return records;
}

std::optional<Columns> columnsOfHeader(const QStringList& header) {
  const auto m = matchHeader(header);
  if (!m) return std::nullopt;
  return m->columns;
}

std::optional<qint64> parseAmount(const QString& text) { return readAmount(text).value; }

// ---- Dates ----

namespace {

std::optional<QDate> readDate(const QString& original) {
  // A field of ASCII digits and date separators alone (what most statements write) is its own
  // narrowed and trimmed form: it is taken as it is, without a normalised copy.
  const bool plain = !original.isEmpty() && std::all_of(original.cbegin(), original.cend(), [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
  });
  QString t = plain ? original : trimBlanks(narrowed(original));
  // A time of day after the date ("2024/05/03 12:34", "2024/05/03 12:34:56") is dropped.
  if (t.contains(QLatin1Char(':'))) {
    static const QRegularExpression time(QStringLiteral("\\s+[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?$"));
    t.remove(time);
  }
  const auto day = [](int y, int m, int d) -> std::optional<QDate> {
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
  };
  // The numbers of these forms are read digit by digit: a statement's every line has a date,
  // read several times over, and a list of parts and a locale-aware conversion cost far more.
  const auto number = [](QStringView digits) {
    int v = 0;
    for (const QChar c : digits) v = v * 10 + (c.unicode() - u'0');
    return v;
  };
  const QStringView v(t);
  // 20240503
  if (t.size() == 8 && allAsciiDigits(t)) return day(number(v.left(4)), number(v.mid(4, 2)), number(v.mid(6, 2)));
  // 2024/05/03, 2024-5-3, 2024.05.03: one separator twice.
  if (t.size() >= 8 && allAsciiDigits(v.left(4))) {
    const QChar sep = v[4];
    if (sep == QLatin1Char('/') || sep == QLatin1Char('-') || sep == QLatin1Char('.')) {
      qsizetype second = -1;
      for (qsizetype k = 5; k < v.size(); ++k) {
        if (v[k] != sep) continue;
        if (second >= 0) return std::nullopt;  // a third separator
        second = k;
      }
      if (second < 0) return std::nullopt;
      const QStringView month = v.mid(5, second - 5);
      const QStringView dayOfMonth = v.mid(second + 1);
      for (const QStringView part : {month, dayOfMonth})
        if (part.isEmpty() || part.size() > 2 || !allAsciiDigits(part)) return std::nullopt;
      return day(number(v.left(4)), number(month), number(dayOfMonth));
    }
  }
  static const QRegularExpression kanji(QStringLiteral("^([0-9]{4})年([0-9]{1,2})月([0-9]{1,2})日$"));
  static const QRegularExpression era(QStringLiteral(
      "^(令和|平成|昭和|[RHSrhs])(元|[0-9]{1,2})(?:([/.\\-])([0-9]{1,2})\\3([0-9]{1,2})|年([0-9]{1,2})月([0-9]{1,2})日)$"));
  QRegularExpressionMatch m = kanji.match(t);
  if (m.hasMatch()) return day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  m = era.match(t);
  if (!m.hasMatch()) return std::nullopt;
  struct Era {
    QChar letter;
    int firstYear;  // the western year of its year 1
    QDate first, last;
  };
  static const Era eras[] = {
      {QLatin1Char('R'), 2019, QDate(2019, 5, 1), QDate(9999, 12, 31)},
      {QLatin1Char('H'), 1989, QDate(1989, 1, 8), QDate(2019, 4, 30)},
      {QLatin1Char('S'), 1926, QDate(1926, 12, 25), QDate(1989, 1, 7)},
  };
  const QString name = m.captured(1).toUpper();
  const QChar letter = name == QStringLiteral("令和")   ? QLatin1Char('R')
                       : name == QStringLiteral("平成") ? QLatin1Char('H')
                       : name == QStringLiteral("昭和") ? QLatin1Char('S')
                                                        : name[0];
  const int eraYear = m.captured(2) == QStringLiteral("元") ? 1 : m.captured(2).toInt();
  if (eraYear < 1) return std::nullopt;
  const bool kanjiForm = m.captured(3).isEmpty();
  const int month = (kanjiForm ? m.captured(6) : m.captured(4)).toInt();
  const int dd = (kanjiForm ? m.captured(7) : m.captured(5)).toInt();
  for (const Era& e : eras) {
    if (e.letter != letter) continue;
    const auto date = day(e.firstYear + eraYear - 1, month, dd);
    if (!date || *date < e.first || *date > e.last) return std::nullopt;
    return date;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QDate> parseDate(const QString& original) {
  // A line's date field is read several times in a row (the checks for a total and a card-holder
  // line, then the line itself): the last text read and its date are kept, one per thread. The date
  // depends on the text alone.
  thread_local QString lastText;
  thread_local std::optional<QDate> lastDate;
  thread_local bool read = false;
  if (read && original == lastText) return lastDate;
  lastDate = readDate(original);
  lastText = original;
  read = true;
  return lastDate;
}

// ---- Products ----

QString productOf(const QString& description, bool* changed) {
  if (changed) *changed = false;
  QString text = description;
  // A line break inside a quoted description (or any other control character) would end the
  // ledger line: one space stands for each run of them.
  static const QRegularExpression controls(QStringLiteral("[\\x{0000}-\\x{001F}\\x{007F}]+"));
  const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
  if (std::any_of(text.cbegin(), text.cend(), isControl)) text.replace(controls, QStringLiteral(" "));
  text = trimBlanks(text);
  // Half-width katakana (and the half-width 。「」、・ and sound marks) become full-width, the
  // voiced marks joining the letter before them; nothing else is normalised.
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const char16_t c = text[i].unicode();
    if (c >= 0xFF61 && c <= 0xFF9F) {
      qsizetype j = i;
      while (j < text.size() && text[j].unicode() >= 0xFF61 && text[j].unicode() <= 0xFF9F) ++j;
      QString wide = text.mid(i, j - i).normalized(QString::NormalizationForm_KC);
      // A sound mark that joins no letter stays a mark of its own (゛ ゜), not a combining one.
      wide.replace(QChar(0x3099), QChar(0x309B));
      wide.replace(QChar(0x309A), QChar(0x309C));
      out += wide;
      i = j;
    } else {
      out += text[i];
      ++i;
    }
  }
  // The comma separates a ledger line's fields; ">" and "<" mark a transfer; a first field
  // holding "繰越" is a carry-over line. Each gets a look-alike that keeps the text readable.
  out.replace(QLatin1Char(','), QChar(0xFF0C));
  out.replace(QLatin1Char('>'), QChar(0xFF1E));
  out.replace(QLatin1Char('<'), QChar(0xFF1C));
  out.replace(QStringLiteral("繰越"), QStringLiteral("繰り越"));
  out = ledger::toCp932Forms(out);
  // What CP932 still cannot hold becomes "？", a surrogate pair as one character.
  if (!ledger::encodeCp932(out, nullptr)) {
    QString kept;
    kept.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
      const qsizetype len = (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) ? 2 : 1;
      const QString ch = out.mid(i, len);
      if (ledger::encodeCp932(ch, nullptr)) {
        kept += ch;
      } else {
        kept += QChar(0xFF1F);
        if (changed) *changed = true;
      }
      i += len - 1;
    }
    out = kept;
  }
  return out;
}

// ---- Reading CSV statements ----

namespace {

QString fieldAt(const Record& r, int column) {
  if (column < 0 || column >= r.fields.size()) return QString();
  return trimBlanks(r.fields[column]);
}

// How many of the first records are searched for the header row (a few lines of account
// number and period may come first).
constexpr int kHeaderSearch = 10;

// A money field: "-" or "－" (a payment app's empty amount) counts as empty.
QString moneyAt(const Record& r, int column) {
  const QString t = fieldAt(r, column);
  if (t == QStringLiteral("-") || t == QStringLiteral("－") || t == QString(QChar(0x2212))) return QString();
  return t;
}

// A date written without its year: "4月30日", "10/28" (a time of day after it is dropped).
std::optional<std::pair<int, int>> monthAndDay(const QString& original) {
  QString t = trimBlanks(narrowed(original));
  static const QRegularExpression time(QStringLiteral("\\s+[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?$"));
  t.remove(time);
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})(?:/([0-9]{1,2})|月([0-9]{1,2})日)$"));
  const QRegularExpressionMatch m = form.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const int month = m.captured(1).toInt();
  const int day = (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toInt();
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return std::make_pair(month, day);
}

// How dates without a year are given one: the year named by the user, else the year that makes
// the date fall within the twelve months up to `latest` (the statement's last dated line, or
// today when no line has a year).
struct YearRule {
  std::optional<int> year;
  QDate latest;
};

std::optional<QDate> dateOfLine(const QString& text, const YearRule& years) {
  if (const auto full = parseDate(text)) return full;
  const auto md = monthAndDay(text);
  if (!md) return std::nullopt;
  if (years.year) {
    const QDate d(*years.year, md->first, md->second);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
  }
  const QDate same(years.latest.year(), md->first, md->second);
  if (same.isValid() && same <= years.latest) return same;
  const QDate before(years.latest.year() - 1, md->first, md->second);
  if (before.isValid()) return before;
  return std::nullopt;
}

// Whether a field reads as a date, with or without its year.
bool readsAsDate(const QString& text) { return parseDate(text) || monthAndDay(text); }

// The text of a line whose description is empty: the first other field, left to right, that is
// text (not empty, not an amount, not a date), else "（摘要なし）". Money is never refused for want
// of a text.
QString descriptionFromOtherColumns(const Record& r, const Columns& c) {
  for (int i = 0; i < r.fields.size(); ++i) {
    if (i == c.date || i == c.description || i == c.out || i == c.in || i == c.amount) continue;
    const QString t = moneyAt(r, i);
    if (t.isEmpty() || readAmount(t).value || readsAsDate(t)) continue;
    return t;
  }
  return QStringLiteral("（摘要なし）");
}

// A line as read: a statement line (possibly refused) or a record that is no statement line
// and is left out (a line of 0 yen).
struct LineRead {
  Line line;
  bool leftOut = false;
};

LineRead readLine(const Record& r, const Columns& c, AmountSign sign, const YearRule& years) {
  LineRead read;
  Line& line = read.line;
  line.number = r.line;
  line.text = r.text;
  line.description = fieldAt(r, c.description);
  if (line.description.isEmpty()) line.description = descriptionFromOtherColumns(r, c);
  // A refused line has no date or amount: only its number, text and reason count.
  const auto refuse = [&](const QString& why) {
    line.problem = why;
    line.date = QDate();
    line.amount = 0;
    return read;
  };
  const auto leaveOut = [&](const QString& why) {
    read.leftOut = true;
    return refuse(why);
  };
  const QString zero = QStringLiteral("金額が 0 円の行です");
  if (r.unclosedQuote) return refuse(QStringLiteral("「\"」が閉じられていません"));
  const QString dateText = fieldAt(r, c.date);
  if (dateText.isEmpty()) return refuse(QStringLiteral("日付がありません"));
  const auto date = dateOfLine(dateText, years);
  if (!date) return refuse(QStringLiteral("日付「%1」が読めないか、ない日付です").arg(dateText));
  line.date = *date;
  if (c.amount >= 0) {
    const AmountRead a = readAmount(moneyAt(r, c.amount));
    if (!a.value) return refuse(a.problem);
    if (*a.value == 0) return leaveOut(zero);
    line.amount = *a.value < 0 ? -*a.value : *a.value;
    if (sign == AmountSign::Card)
      line.direction = *a.value > 0 ? Direction::Out : Direction::Refund;
    else
      line.direction = *a.value < 0 ? Direction::Out : Direction::In;
    return read;
  }
  const QString outText = moneyAt(r, c.out);
  const QString inText = moneyAt(r, c.in);
  AmountRead out, in;
  if (!outText.isEmpty()) {
    out = readAmount(outText);
    if (!out.value) return refuse(QStringLiteral("出金の") + out.problem);
  }
  if (!inText.isEmpty()) {
    in = readAmount(inText);
    if (!in.value) return refuse(QStringLiteral("入金の") + in.problem);
  }
  const qint64 o = out.value.value_or(0), i = in.value.value_or(0);
  if (o < 0 || i < 0) return refuse(QStringLiteral("出金・入金の金額が負の数です"));
  if (o != 0 && i != 0) return refuse(QStringLiteral("出金と入金の両方に金額があります"));
  if (o == 0 && i == 0) {
    if (outText.isEmpty() && inText.isEmpty()) return refuse(QStringLiteral("出金も入金も空です"));
    return leaveOut(zero);
  }
  line.amount = o != 0 ? o : i;
  line.direction = o != 0 ? Direction::Out : Direction::In;
  return read;
}

// Whether every money field of a record is empty or an amount, and one holds an amount.
bool moneyReads(const Record& r, const Columns& c) {
  bool some = false;
  for (int col : {c.amount, c.out, c.in}) {
    if (col < 0) continue;
    const QString t = moneyAt(r, col);
    if (t.isEmpty()) continue;
    if (!readAmount(t).value) return false;
    some = true;
  }
  return some;
}

// A record with more fields than the header, where a description held an unquoted comma
// ("GITHUB, INC."): the fields from the description on are joined back into it, as many as
// make the amounts read in their places. The record as it stands when it reads already, or
// when no joining makes it read.
Record joinedBack(const Record& r, const Columns& c, qsizetype headerWidth) {
  const qsizetype extra = r.fields.size() - headerWidth;
  if (extra <= 0 || c.description < 0 || c.description >= headerWidth || moneyReads(r, c)) return r;
  for (qsizetype k = 1; k <= extra; ++k) {
    Record joined = r;
    joined.fields = r.fields.mid(0, c.description);
    joined.fields << r.fields.mid(c.description, k + 1).join(QLatin1Char(','));
    joined.fields << r.fields.mid(c.description + k + 1);
    if (moneyReads(joined, c) && readsAsDate(fieldAt(joined, c.date))) return joined;
  }
  return r;
}

bool allBlank(const Record& r) {
  for (const QString& f : r.fields)
    if (!trimBlanks(f).isEmpty()) return false;
  return true;
}

// Whether any of the money fields of a record holds something.
bool hasMoney(const Record& r, const Columns& c) {
  return !moneyAt(r, c.amount).isEmpty() || !moneyAt(r, c.out).isEmpty() || !moneyAt(r, c.in).isEmpty();
}

// Whether a record without a readable date is a total (小計, 合計, ご利用金額合計): a field names one.
bool isTotal(const Record& r, const Columns& c) {
  if (readsAsDate(fieldAt(r, c.date))) return false;
  for (const QString& f : r.fields)
    if (f.contains(QChar(0x8A08))) return true;  // 計
  return false;
}

// Whether a record is a card-holder line between two cards' lines ("山田　太郎　様,4980-…"): a
// text where the date stands that is no date, and no amount where the amounts stand.
bool isCardHolder(const Record& r, const Columns& c) {
  const QString date = fieldAt(r, c.date);
  if (date.isEmpty() || readsAsDate(date)) return false;
  for (int col : {c.amount, c.out, c.in})
    if (col >= 0 && readAmount(moneyAt(r, col)).value) return false;
  return true;
}

// Whether a record before the first statement line is a preamble or header row: none of its
// chosen fields reads as a date or an amount.
bool isPreamble(const Record& r, const Columns& c) {
  if (parseDate(fieldAt(r, c.date))) return false;
  for (int col : {c.amount, c.out, c.in})
    if (col >= 0 && readAmount(fieldAt(r, col)).value) return false;
  return true;
}

bool columnsUsable(const Columns& c) {
  return c.date >= 0 && (c.amount >= 0 || c.out >= 0 || c.in >= 0);
}

// The number of fields most records with a date in the date column have (the smaller of
// equals): the width of a statement without a header.
qsizetype usualWidth(const QList<Record>& records, int dateColumn) {
  QMap<qsizetype, int> counts;
  for (const Record& r : records)
    if (readsAsDate(fieldAt(r, dateColumn))) ++counts[r.fields.size()];
  qsizetype best = 0;
  int bestCount = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > bestCount) {
      best = it.key();
      bestCount = it.value();
    }
  return best;
}

// The columns of a statement whose header is not known (or which has none), found from its
// rows: the date column is the one with the most cells that read as dates; the rows are the
// records with a date there. The amount columns are those whose filled cells all read as
// amounts: two neighbours of which every row fills exactly one are money out and money in (the
// left one out), else the leftmost of the fullest is one amount column, read the card way. The
// description is the column with the most texts (neither amount nor date). Empty when no
// column of dates or of amounts is found.
std::optional<Columns> columnsFromRows(const QList<Record>& records) {
  qsizetype width = 0;
  for (const Record& r : records) width = std::max(width, r.fields.size());
  const int columns = static_cast<int>(width);
  QList<int> dates(columns, 0);
  for (const Record& r : records)
    for (int i = 0; i < r.fields.size(); ++i)
      if (readsAsDate(fieldAt(r, i))) ++dates[i];
  const auto leftmostMost = [](const QList<int>& counts) {
    int best = -1;
    for (int i = 0; i < counts.size(); ++i)
      if (counts[i] > 0 && (best < 0 || counts[i] > counts[best])) best = i;
    return best;
  };
  Columns c;
  c.date = leftmostMost(dates);
  if (c.date < 0) return std::nullopt;
  // Rows wider than most (a shop name's unquoted comma shifts the fields after it) are not
  // looked at.
  const qsizetype usual = usualWidth(records, c.date);
  QList<const Record*> rows;
  for (const Record& r : records)
    if (readsAsDate(fieldAt(r, c.date)) && r.fields.size() <= usual) rows << &r;
  QList<int> amounts(columns, 0), texts(columns, 0);
  for (int i = 0; i < columns; ++i) {
    if (i == c.date) continue;
    bool allAmounts = true;
    for (const Record* r : rows) {
      const QString t = moneyAt(*r, i);
      if (t.isEmpty()) continue;
      if (readAmount(t).value && !readsAsDate(t)) {
        ++amounts[i];
      } else {
        allAmounts = false;
        ++texts[i];
      }
    }
    if (!allAmounts) amounts[i] = 0;
  }
  for (int i = 0; i + 1 < columns && c.out < 0; ++i) {
    if (amounts[i] == 0 || amounts[i + 1] == 0) continue;
    const bool eachOne = std::all_of(rows.cbegin(), rows.cend(), [&](const Record* r) {
      return moneyAt(*r, i).isEmpty() != moneyAt(*r, i + 1).isEmpty();
    });
    if (eachOne) {
      c.out = i;
      c.in = i + 1;
    }
  }
  if (c.out < 0) c.amount = leftmostMost(amounts);
  if (c.out < 0 && c.amount < 0) return std::nullopt;
  for (int col : {c.out, c.in, c.amount})
    if (col >= 0) texts[col] = 0;
  c.description = leftmostMost(texts);
  return c;
}

// "列を明細の行から選びました：日付 1列目（年月日）、…": the columns found from the rows, with the
// header's names where the statement has a header row.
QString columnsNoteOf(const Columns& c, const QStringList& header, bool headerIsRow, AmountSign sign) {
  const auto named = [&](const QString& what, int col) {
    QString text = QStringLiteral("%1 %2列目").arg(what).arg(col + 1);
    if (!headerIsRow && col < header.size() && !header[col].isEmpty()) text += QStringLiteral("（%1）").arg(header[col]);
    return text;
  };
  QStringList parts{named(QStringLiteral("日付"), c.date)};
  if (c.description >= 0) parts << named(QStringLiteral("摘要"), c.description);
  if (c.out >= 0) parts << named(QStringLiteral("出金"), c.out);
  if (c.in >= 0) parts << named(QStringLiteral("入金"), c.in);
  if (c.amount >= 0) {
    QString text = named(QStringLiteral("金額"), c.amount);
    const QString how = sign == AmountSign::Card ? QStringLiteral("正が支払い、負が返金") : QStringLiteral("正が入金、負が出金");
    if (text.endsWith(QStringLiteral("）"))) {
      text.chop(1);
      text += QStringLiteral("、%1）").arg(how);
    } else {
      text += QStringLiteral("（%1）").arg(how);
    }
    parts << text;
  }
  return QStringLiteral("列を明細の行から選びました：") + parts.join(QStringLiteral("、"));
}

const QStringList& balanceNames() {
  static const QStringList names = {QStringLiteral("残高"),     QStringLiteral("取引後残高"), QStringLiteral("差引残高"),
                                    QStringLiteral("現在高"),   QStringLiteral("現在(貸付)高"), QStringLiteral("balance"),
                                    QStringLiteral("runningbalance")};
  return names;
}

// Checks each line against the statement's running balance column (残高, 取引後残高, 差引残高):
// the change of the balance from the line before (in date order; a statement listed newest
// first is read from its end) must be the line's own amount in its direction. Where the sign of
// a single amount column is not known, the sign that more lines fit is taken; likewise the order
// of a statement whose lines are all of one day, and, for a card's own amount column, whether
// the balance is what is held or what is owed. A line that does not fit (a line missing before
// it, or the wrong direction) is refused, saying so.
void checkAgainstBalance(Statement& st, const QList<Record>& kept, AmountSign& sign, bool signKnown, bool cardColumn) {
  QStringList keys;
  for (const QString& h : st.header) keys << headerKey(h);
  const Columns& c = st.columns;
  const auto inUse = [&](int column) {
    return column == c.date || column == c.description || column == c.out || column == c.in || column == c.amount;
  };
  struct Step {
    qsizetype line;
    qint64 balance;
    qint64 value;  // a single column's amount as written, or money in less money out
  };
  // The lines (readable ones) with a balance in the column.
  const auto stepsOf = [&](int column) {
    QList<Step> out;
    for (qsizetype i = 0; i < st.lines.size(); ++i) {
      if (!st.lines[i].problem.isEmpty()) continue;
      const auto b = readAmount(moneyAt(kept[i], column)).value;
      if (!b) continue;
      const Line& l = st.lines[i];
      qint64 value = 0;
      if (c.amount >= 0)
        value = readAmount(moneyAt(kept[i], c.amount)).value.value_or(0);
      else
        value = l.direction == Direction::Out ? -l.amount : l.amount;
      out << Step{i, *b, value};
    }
    return out;
  };
  // How many lines fit the balance, read in an order, with a sign, and with the balance as money
  // held (it grows with money in) or as money owed (a card's: it grows with spending).
  const auto fits = [&](const QList<Step>& order, AmountSign with, bool owed) {
    int n = 0;
    for (qsizetype k = 1; k < order.size(); ++k) {
      qint64 change = c.amount < 0 ? order[k].value : with == AmountSign::Bank ? order[k].value : -order[k].value;
      if (owed) change = -change;
      if (order[k].balance - order[k - 1].balance == change) ++n;
    }
    return n;
  };
  const QList<AmountSign> signs =
      c.amount >= 0 && !signKnown ? QList<AmountSign>{AmountSign::Card, AmountSign::Bank} : QList<AmountSign>{sign};
  // The balance of a card's own amount column (利用金額) may be what is owed; any other is what
  // the account holds.
  const QList<bool> kinds = cardColumn ? QList<bool>{false, true} : QList<bool>{false};
  // The reading most lines fit: the order (by date; a statement all of one day may be listed
  // either way), the sign and the kind of balance.
  struct Fit {
    int lines = -1;
    QList<Step> order;
    AmountSign sign = AmountSign::Card;
    bool owed = false;
  };
  const auto bestFit = [&](const QList<Step>& steps) {
    QList<Step> reversed = steps;
    std::reverse(reversed.begin(), reversed.end());
    const QDate firstDate = st.lines[steps.first().line].date, lastDate = st.lines[steps.last().line].date;
    Fit best{-1, steps, sign, false};
    const QList<Step>* orders[] = {&steps, &reversed};
    for (const QList<Step>* order : orders) {
      if (order == &steps && firstDate > lastDate) continue;
      if (order == &reversed && firstDate < lastDate) continue;
      for (AmountSign with : signs)
        for (bool kind : kinds) {
          const int n = fits(*order, with, kind);
          if (n > best.lines) best = Fit{n, *order, with, kind};
        }
    }
    return best;
  };

  int balance = findColumn(keys, balanceNames());
  if (balance >= 0 && inUse(balance)) return;
  QList<Step> steps;
  Fit fit;
  if (balance >= 0) {
    steps = stepsOf(balance);
  } else {
    // No column is named as a balance: a column of amounts on every line whose every change is
    // the line's own amount (a header of other names, or none) is the running balance.
    qsizetype readable = 0;
    for (const Line& l : st.lines) readable += l.problem.isEmpty() ? 1 : 0;
    qsizetype width = 0;
    for (const Record& r : kept) width = std::max(width, r.fields.size());
    for (int column = 0; column < width && balance < 0; ++column) {
      if (inUse(column)) continue;
      const QList<Step> candidate = stepsOf(column);
      if (candidate.size() < 2 || candidate.size() != readable) continue;
      const Fit f = bestFit(candidate);
      if (f.lines != candidate.size() - 1) continue;
      balance = column;
      steps = candidate;
      fit = f;
      st.notes << QStringLiteral("%1列目（%2）を残高の列として、各行の金額と照らし合わせました")
                      .arg(column + 1)
                      .arg(st.header.value(column));
    }
    if (balance < 0) return;
  }
  if (steps.empty()) return;
  // A single balance: the statement's closing balance, unless it could be what a card owes.
  if (steps.size() < 2) {
    if (!cardColumn) st.closing = ClosingBalance{st.lines[steps.first().line].date, steps.first().balance};
    return;
  }
  if (fit.lines < 0) fit = bestFit(steps);
  bool owed = fit.owed;
  AmountSign decided = fit.sign;
  steps = fit.order;
  if (c.amount >= 0 && !signKnown) {
    if (decided != sign) {
      // The lines were read the other way: positive money out becomes money in, and so on.
      for (Line& l : st.lines) {
        if (!l.problem.isEmpty()) continue;
        if (decided == AmountSign::Bank)
          l.direction = l.direction == Direction::Out ? Direction::In : Direction::Out;
        else
          l.direction = l.direction == Direction::In ? Direction::Out : Direction::Refund;
      }
      sign = decided;
    }
    st.signNote = sign == AmountSign::Bank ? QStringLiteral("金額の向きを残高の動きから決めました（正が入金、負が出金）")
                                           : QStringLiteral("金額の向きを残高の動きから決めました（正が支払い、負が返金）");
  }
  // The statement's own balance after its last line, as the account holds it.
  st.closing = ClosingBalance{st.lines[steps.last().line].date, owed ? -steps.last().balance : steps.last().balance};
  for (qsizetype k = 1; k < steps.size(); ++k) {
    const qint64 delta = steps[k].balance - steps[k - 1].balance;
    qint64 change = c.amount < 0 ? steps[k].value : sign == AmountSign::Bank ? steps[k].value : -steps[k].value;
    if (owed) change = -change;
    if (change == delta) continue;
    Line& l = st.lines[steps[k].line];
    l.problem = QStringLiteral("残高の動き（%1 円）と金額が合いません（前に抜けている行があるか、金額の向きが違います）").arg(delta);
    l.date = QDate();
    l.amount = 0;
  }
}

Statement readCsv(const QByteArray& bytes, const ReadOptions& options) {
  const std::optional<Columns>& chosen = options.columns;
  Statement st;
  st.format = Format::Csv;
  const Decoded d = decodeStatementBytes(bytes);
  if (!d.ok) {
    st.error = QStringLiteral("文字コードが読めません（CP932（Shift_JIS）か UTF-8 の CSV ファイルを選んでください）");
    return st;
  }
  st.encoding = d.encoding;
  const QList<Record> records = splitCsvRecords(d.text);
  // The header: the first of the first few records whose names are recognised.
  int headerIndex = -1;
  HeaderMatch match;
  for (int i = 0; i < records.size() && i < kHeaderSearch; ++i) {
    if (const auto m = matchHeader(records[i].fields)) {
      headerIndex = i;
      match = *m;
      break;
    }
  }
  if (headerIndex >= 0) {
    st.header = records[headerIndex].fields;
    st.headerRecognised = true;
  } else {
    // For picking columns: the first record as wide as the widest of the first few, so that
    // a preamble of shorter records is passed over.
    qsizetype widest = 0;
    for (int i = 0; i < records.size() && i < kHeaderSearch; ++i)
      widest = std::max(widest, records[i].fields.size());
    for (int i = 0; i < records.size() && i < kHeaderSearch; ++i)
      if (records[i].fields.size() == widest && !allBlank(records[i])) {
        st.header = records[i].fields;
        break;
      }
  }
  for (QString& h : st.header) h = trimBlanks(h);
  AmountSign sign = match.sign;
  // Whether the sign of a single amount column is known from its header name (or the user);
  // else the running balance decides it, the card way when there is none.
  bool signKnown = headerIndex >= 0;
  bool headerIsRow = false;
  if (chosen) {
    st.columns = *chosen;
    // Picked columns read a single amount column the card way unless the header found names
    // it as one for money both ways (a bank's export: negative = money out).
    if (!(headerIndex >= 0 && chosen->amount >= 0 && chosen->amount == match.columns.amount)) {
      sign = AmountSign::Card;
      signKnown = false;
    }
  } else if (headerIndex >= 0) {
    st.columns = match.columns;
  } else if (const auto found = columnsFromRows(records)) {
    st.columns = *found;
    st.columnsGuessed = true;
    sign = AmountSign::Card;
    signKnown = false;
    // The header shown is a data row when the file has no header row.
    headerIsRow = !st.header.isEmpty() && readsAsDate(st.header.value(found->date));
  } else {
    if (records.isEmpty() || (records.size() == 1 && allBlank(records[0])))
      st.error = QStringLiteral("ファイルが空です");
    else
      st.error = QStringLiteral("見出しの行（日付・摘要・金額など）が見つかりません。列を選んでください");
    return st;
  }
  if (!columnsUsable(st.columns)) {
    st.error = QStringLiteral("日付の列と金額（出金・入金または利用金額）の列を選んでください");
    return st;
  }
  if (options.sign) {
    sign = *options.sign;
    signKnown = true;
  }
  const Columns& c = st.columns;
  int first = headerIndex + 1;
  if (headerIndex < 0) {
    // Picked columns without a recognised header: leading records that hold neither a date
    // nor an amount in those columns are the preamble and the header row.
    while (first < records.size() && first < kHeaderSearch && isPreamble(records[first], c)) ++first;
    if (first >= kHeaderSearch || first >= records.size()) first = 0;
  }
  // Records after the last dated one without a date are the totals a card statement ends
  // with; they are not lines (listed when they hold an amount).
  int last = static_cast<int>(records.size()) - 1;
  while (last >= first && fieldAt(records[last], c.date).isEmpty()) --last;
  // Dates without a year fall within the twelve months up to the last dated line.
  YearRule years;
  years.year = options.year;
  for (int i = first; i <= last; ++i)
    if (const auto d = parseDate(fieldAt(records[i], c.date)); d && (!years.latest.isValid() || *d > years.latest))
      years.latest = *d;
  if (!years.latest.isValid()) years.latest = ledger::today();
  // The width a record has when no description held an unquoted comma: the header's, or for
  // columns found from the rows, what most dated records have.
  const qsizetype headerWidth = headerIndex >= 0 ? st.header.size() : st.columnsGuessed ? usualWidth(records, c.date) : 0;
  QList<Record> kept;  // the record of each of st.lines
  const auto leaveOut = [&](const Record& r, const QString& why) {
    Line line;
    line.number = r.line;
    line.text = r.text;
    line.description = fieldAt(r, c.description);
    line.problem = why;
    st.leftOut << line;
  };
  for (int i = first; i < records.size(); ++i) {
    const Record& r = headerWidth > 0 ? joinedBack(records[i], c, headerWidth) : records[i];
    if (allBlank(r)) continue;
    if (i > last) {
      if (hasMoney(r, c)) leaveOut(r, QStringLiteral("合計の行です"));
      continue;
    }
    // A record with neither a date nor an amount (a note under a card purchase) is no line.
    if (fieldAt(r, c.date).isEmpty() && !hasMoney(r, c)) continue;
    if (isTotal(r, c)) {
      leaveOut(r, QStringLiteral("合計の行です"));
      continue;
    }
    if (isCardHolder(r, c)) {
      leaveOut(r, QStringLiteral("日付も金額もない行です（カードの名義など）"));
      continue;
    }
    const LineRead read = readLine(r, c, sign, years);
    if (read.leftOut) {
      st.leftOut << read.line;
    } else {
      st.lines << read.line;
      kept << r;
    }
  }
  checkAgainstBalance(st, kept, sign, signKnown,
                      headerIndex >= 0 && match.sign == AmountSign::Card && c.amount >= 0 && c.amount == match.columns.amount &&
                          !options.sign);
  if (c.amount >= 0) st.sign = sign;
  if (st.columnsGuessed) st.columnsNote = columnsNoteOf(c, st.header, headerIsRow, sign);
  st.ok = true;
  return st;
}

bool looksLikeOfx(const QByteArray& bytes) {
  QByteArray head = bytes.left(4096);
  if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
  const QByteArray start = head.trimmed().left(16).toUpper();
  if (start.startsWith("OFXHEADER:")) return true;
  const QByteArray upper = head.toUpper();
  return upper.contains("<OFX>") || upper.contains("<?OFX");
}

Statement readOfx(const QByteArray& bytes, const ReadOptions& options);

}  // namespace

Format formatOf(const QByteArray& bytes) { return looksLikeOfx(bytes) ? Format::Ofx : Format::Csv; }

Statement readStatement(const QByteArray& bytes, const std::optional<Columns>& columns) {
  ReadOptions options;
  options.columns = columns;
  return readStatement(bytes, options);
}

Statement readStatement(const QByteArray& bytes, const ReadOptions& options) {
  if (looksLikeOfx(bytes)) return readOfx(bytes, options);
  return readCsv(bytes, options);
}

Statement readStatementFile(const QString& path, const std::optional<Columns>& columns) {
  ReadOptions options;
  options.columns = columns;
  return readStatementFile(path, options);
}

Statement readStatementFile(const QString& path, const ReadOptions& options) {
  QFile file(path);
  const QString name = QFileInfo(path).fileName();
  if (!file.exists()) {
    Statement st;
    st.error = QStringLiteral("%1 が見つかりません").arg(name);
    return st;
  }
  if (QFileInfo(path).isDir()) {
    Statement st;
    st.error = QStringLiteral("%1 はフォルダです。明細のファイルを選んでください").arg(name);
    return st;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    Statement st;
    st.error = QStringLiteral("%1 を読めません（%2）").arg(name, file.errorString());
    return st;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Statement st;
    st.error = QStringLiteral("%1 を読めません（%2）").arg(name, file.errorString());
    return st;
  }
  Statement st = readStatement(bytes, options);
  if (!st.ok) st.error = QStringLiteral("%1: %2").arg(name, st.error);
  return st;
}

// ---- Reading OFX statements ----

namespace {

// One STMTTRN element as it stands in the file, found by a plain scan of the bytes: the
// statement's own date text and a short form of the element for messages.
struct RawTransaction {
  QString posted;  // DTPOSTED as written
  QString amount;  // TRNAMT as written
  QString name;    // NAME and MEMO with the entities of SGML and XML replaced
  QString memo;
  QString text;    // "DTPOSTED TRNAMT NAME/MEMO" as written
  QString type;    // TRNTYPE as written, upper case
  qsizetype at = 0;  // where the element stands in the text
};

// One statement of an OFX file (a bank's STMTRS or a card's CCSTMTRS): its account and currency.
struct OfxAccountBlock {
  qsizetype at = 0;  // where the statement begins in the text
  QString id;        // ACCTID of its BANKACCTFROM or CCACCTFROM
  QString currency;  // CURDEF
  QString ledgerBalance;  // LEDGERBAL's BALAMT as written ("" when none)
  QString ledgerDate;     // LEDGERBAL's DTASOF as written
};

QString elementValue(const QString& block, const QString& tag);

// An OFX amount in whole yen: a sign, digits, and a fraction after "." or "," (OFX allows either
// as the decimal mark and writes no grouping, so "500.000" is 500) that must be zero. Empty
// otherwise.
std::optional<qint64> ofxYen(const QString& written) {
  QString t = written.trimmed();
  bool negative = false;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    negative = t.startsWith(QLatin1Char('-'));
    t.remove(0, 1);
  }
  const qsizetype mark = std::max(t.indexOf(QLatin1Char('.')), t.indexOf(QLatin1Char(',')));
  const QStringView whole = mark < 0 ? QStringView(t) : QStringView(t).left(mark);
  const QStringView fraction = mark < 0 ? QStringView() : QStringView(t).mid(mark + 1);
  if (whole.isEmpty() || whole.size() > 15 || !allAsciiDigits(whole) || !allAsciiDigits(fraction)) return std::nullopt;
  for (const QChar c : fraction)
    if (c != QLatin1Char('0')) return std::nullopt;
  const qint64 value = whole.toLongLong();
  if (value >= kAmountLimit) return std::nullopt;
  return negative ? -value : value;
}

QList<OfxAccountBlock> scanAccounts(const QString& text) {
  QList<OfxAccountBlock> found;
  static const QRegularExpression open(QStringLiteral("<(?:CC)?STMTRS>"), QRegularExpression::CaseInsensitiveOption);
  for (QRegularExpressionMatchIterator it = open.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    OfxAccountBlock b;
    b.at = m.capturedStart();
    found << b;
  }
  for (qsizetype i = 0; i < found.size(); ++i) {
    const qsizetype end = i + 1 < found.size() ? found[i + 1].at : text.size();
    QString block = text.mid(found[i].at, end - found[i].at);
    // The balance stands after the transactions.
    const qsizetype ledgerBal = block.indexOf(QStringLiteral("<LEDGERBAL>"), 0, Qt::CaseInsensitive);
    if (ledgerBal >= 0) {
      const QString bal = block.mid(ledgerBal + 11);
      static const QRegularExpression balEnd(QStringLiteral("</LEDGERBAL>|<AVAILBAL>|</(?:CC)?STMTRS>"),
                                             QRegularExpression::CaseInsensitiveOption);
      const QRegularExpressionMatch e = balEnd.match(bal);
      const QString inner = e.hasMatch() ? bal.left(e.capturedStart()) : bal;
      found[i].ledgerBalance = elementValue(inner, QStringLiteral("BALAMT"));
      found[i].ledgerDate = elementValue(inner, QStringLiteral("DTASOF"));
    }
    // The statement's own account and currency stand before its transactions.
    const qsizetype list = block.indexOf(QStringLiteral("<BANKTRANLIST>"), 0, Qt::CaseInsensitive);
    if (list >= 0) block.truncate(list);
    found[i].id = elementValue(block, QStringLiteral("ACCTID"));
    found[i].currency = elementValue(block, QStringLiteral("CURDEF")).toUpper();
  }
  return found;
}

// The text of an element with &amp; &lt; &gt; &quot; &apos; and numeric references replaced.
QString unescaped(QString text) {
  static const QRegularExpression numeric(QStringLiteral("&#(x[0-9A-Fa-f]{1,6}|[0-9]{1,7});"));
  QString out;
  qsizetype at = 0;
  for (QRegularExpressionMatchIterator it = numeric.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(at, m.capturedStart() - at);
    const QString n = m.captured(1);
    bool ok = false;
    const uint code = n.startsWith(QLatin1Char('x')) ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok, 10);
    if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
      out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    else
      out += m.captured(0);
    at = m.capturedEnd();
  }
  out += text.mid(at);
  out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return out;
}

QString elementValue(const QString& block, const QString& tag) {
  const QRegularExpression re(QStringLiteral("<%1>\\s*([^<\\r\\n]*)").arg(tag),
                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(block);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QList<RawTransaction> scanTransactions(const QString& text) {
  QList<RawTransaction> found;
  static const QRegularExpression open(QStringLiteral("<STMTTRN>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression end(QStringLiteral("</STMTTRN>|<STMTTRN>|</BANKTRANLIST>"),
                                      QRegularExpression::CaseInsensitiveOption);
  qsizetype at = 0;
  for (;;) {
    const QRegularExpressionMatch m = open.match(text, at);
    if (!m.hasMatch()) break;
    const qsizetype begin = m.capturedEnd();
    const QRegularExpressionMatch e = end.match(text, begin);
    const qsizetype stop = e.hasMatch() ? e.capturedStart() : text.size();
    const QString block = text.mid(begin, stop - begin);
    RawTransaction t;
    const QString posted = elementValue(block, QStringLiteral("DTPOSTED"));
    t.posted = posted;
    t.amount = elementValue(block, QStringLiteral("TRNAMT"));
    QString name = elementValue(block, QStringLiteral("NAME"));
    t.name = unescaped(name);
    t.memo = unescaped(elementValue(block, QStringLiteral("MEMO")));
    if (name.isEmpty()) name = elementValue(block, QStringLiteral("MEMO"));
    t.text = QStringList({posted, t.amount, name}).join(QLatin1Char(' ')).trimmed();
    t.type = elementValue(block, QStringLiteral("TRNTYPE")).toUpper();
    t.at = m.capturedStart();
    found << t;
    at = stop;
  }
  return found;
}

// What libofx hands over for one transaction.
struct OfxTransaction {
  bool amountValid = false;
  double amount = 0;
  QByteArray name;
  QByteArray memo;
};

int onTransaction(const struct OfxTransactionData data, void* user) {
  // Investment trades are not bank or card lines.
  if (data.invtransactiontype_valid && data.invtransactiontype != OFX_INVBANKTRAN) return 0;
  OfxTransaction t;
  t.amountValid = data.amount_valid;
  t.amount = data.amount;
  if (data.name_valid) t.name = QByteArray(data.name, static_cast<qsizetype>(qstrnlen(data.name, sizeof data.name)));
  if (data.memo_valid) t.memo = QByteArray(data.memo, static_cast<qsizetype>(qstrnlen(data.memo, sizeof data.memo)));
  static_cast<QList<OfxTransaction>*>(user)->append(t);
  return 0;
}

// A text as libofx gives it. libofx cuts NAME at 96 bytes and MEMO at 390, possibly inside a
// character: an incomplete character at the end is dropped, and where the file's own text
// goes on from what libofx kept, the file's whole text is taken.
QString fromOfxText(QByteArray bytes, const QString& written) {
  for (int cut = 0; cut < 4 && !bytes.isEmpty() && !isValidUtf8(bytes); ++cut) bytes.chop(1);
  const QString kept = QString::fromUtf8(bytes).trimmed();
  if (!kept.isEmpty() && written.size() > kept.size() && written.startsWith(kept)) return written;
  return kept;
}

// The OFX 1 header's value of a key ("" when missing); the header ends where the first element
// begins.
QByteArray ofxHeaderValue(const QByteArray& bytes, const QByteArray& key) {
  const qsizetype headerEnd = bytes.indexOf('<');
  const QByteArray header = headerEnd < 0 ? bytes : bytes.left(headerEnd);
  for (const QByteArray& line : header.split('\n')) {
    const QByteArray t = line.trimmed();
    if (t.toUpper().startsWith(key + ':')) return t.mid(key.size() + 1).trimmed().toUpper();
  }
  return QByteArray();
}

// The bytes handed to libofx: always UTF-8 with the header saying so. libofx reads an OFX 1
// header's ENCODING and CHARSET itself, but takes a Japanese charset for a Western one, so a
// UTF-8 or CP932 file is given to it as UTF-8 with "ENCODING:UTF-8" / "CHARSET:CSUNICODE" (or
// an XML declaration of UTF-8). A file that says it is Western (1252, ISO-8859) and is not
// UTF-8 is left to libofx.
QByteArray ofxAsUtf8(const QByteArray& bytes, QString* encoding, QString* text) {
  QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  const QByteArray charset = ofxHeaderValue(body, "CHARSET");
  QString decoded;
  if (isValidUtf8(body)) {
    decoded = QString::fromUtf8(body);
    *encoding = QStringLiteral("UTF-8");
  } else if (charset == "1252" || charset.startsWith("ISO-8859") || charset.startsWith("8859") ||
             !ledger::decodeCp932(body, &decoded)) {
    *text = QString::fromLatin1(body);
    *encoding = QString::fromLatin1(charset.isEmpty() ? QByteArray("?") : charset);
    return body;
  } else {
    *encoding = QStringLiteral("CP932");
  }
  if (isAscii(body)) {
    *text = decoded;
    return body;
  }
  const qsizetype firstElement = decoded.indexOf(QLatin1Char('<'));
  QString header = firstElement < 0 ? decoded : decoded.left(firstElement);
  QString rest = firstElement < 0 ? QString() : decoded.mid(firstElement);
  static const QRegularExpression encodingLine(QStringLiteral("^(\\s*)ENCODING:[^\\r\\n]*"),
                                               QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression charsetLine(QStringLiteral("^(\\s*)CHARSET:[^\\r\\n]*"),
                                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  header.replace(encodingLine, QStringLiteral("\\1ENCODING:UTF-8"));
  header.replace(charsetLine, QStringLiteral("\\1CHARSET:CSUNICODE"));
  static const QRegularExpression xmlEncoding(QStringLiteral("(<\\?xml[^>]*encoding\\s*=\\s*)([\"'])[^\"']*\\2"),
                                              QRegularExpression::CaseInsensitiveOption);
  rest.replace(xmlEncoding, QStringLiteral("\\1\\2UTF-8\\2"));
  *text = header + rest;
  return text->toUtf8();
}

Statement readOfx(const QByteArray& bytes, const ReadOptions& options) {
  Statement st;
  st.format = Format::Ofx;
  QString text;
  const QByteArray utf8 = ofxAsUtf8(bytes, &st.encoding, &text);
  const QList<RawTransaction> raw = scanTransactions(text);

  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/quilmo-ofx-XXXXXX.ofx"));
  if (!file.open() || file.write(utf8) != utf8.size() || !file.flush()) {
    st.error = QStringLiteral("OFX ファイルを読むための一時ファイルを書けません（%1）").arg(file.errorString());
    return st;
  }
  file.close();

  QList<OfxTransaction> transactions;
  int result = 0;
  {
    // libofx keeps its settings in globals and prints every message to the console unless told
    // not to; one statement at a time.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = 0;
    ofx_ERROR_msg = ofx_show_position = 0;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, onTransaction, &transactions);
    result = libofx_proc_file(context, QFile::encodeName(file.fileName()).constData(), OFX);
    libofx_free_context(context);
  }

  // Every STMTTRN of the file must have come through: a file cut short or broken part way
  // gives some transactions and an error, and importing those alone would lose the rest
  // without a word.
  if (transactions.isEmpty() && (result != 0 || !raw.isEmpty())) {
    st.error = QStringLiteral("OFX ファイルとして読めません（壊れているか、OFX ではありません）");
    return st;
  }
  static const QRegularExpression closing(QStringLiteral("</OFX>"), QRegularExpression::CaseInsensitiveOption);
  if (!closing.match(text).hasMatch()) {
    st.error = QStringLiteral("OFX ファイルが途中で切れています（終わりの </OFX> がありません）");
    return st;
  }
  if (transactions.size() != raw.size()) {
    st.error = QStringLiteral("OFX ファイルの取引 %1 件のうち %2 件しか読めません（ファイルが壊れているか途中で切れています）")
                   .arg(raw.size())
                   .arg(transactions.size());
    return st;
  }
  // The account read: the only one, or the one asked for of several.
  const QList<OfxAccountBlock> accounts = scanAccounts(text);
  for (const OfxAccountBlock& a : accounts) st.ofxAccounts << a.id;
  qsizetype chosen = accounts.isEmpty() ? -1 : 0;
  const QString listed = st.ofxAccounts.join(QStringLiteral("、"));
  if (accounts.size() > 1 && options.ofxAccount.isEmpty()) {
    st.error = QStringLiteral("この OFX ファイルには口座が %1 つあります（%2）。取り込む口座を選んでください")
                   .arg(accounts.size())
                   .arg(listed);
    return st;
  }
  if (!options.ofxAccount.isEmpty()) {
    chosen = st.ofxAccounts.indexOf(options.ofxAccount.trimmed());
    if (chosen < 0) {
      st.error = QStringLiteral("この OFX ファイルに口座 %1 はありません（%2）").arg(options.ofxAccount, listed);
      return st;
    }
  }
  // Amounts in another currency are not yen: the whole statement is refused, so that no part of
  // it lands in the book.
  if (chosen >= 0 && !accounts[chosen].currency.isEmpty() && accounts[chosen].currency != QStringLiteral("JPY")) {
    st.error = QStringLiteral("この明細の通貨は %1 です。円（JPY）の明細だけを取り込めます（何も取り込んでいません）")
                   .arg(accounts[chosen].currency);
    return st;
  }
  // The statement's balance as of a day: whole yen, on a day the file writes as YYYYMMDD.
  if (chosen >= 0) {
    const OfxAccountBlock& a = accounts[chosen];
    const std::optional<qint64> amount = ofxYen(a.ledgerBalance);
    const QDate asOf = a.ledgerDate.size() >= 8 && allAsciiDigits(QStringView(a.ledgerDate).left(8))
                           ? QDate::fromString(a.ledgerDate.left(8), QStringLiteral("yyyyMMdd"))
                           : QDate();
    if (amount && asOf.isValid()) st.closing = ClosingBalance{asOf, *amount};
  }
  const auto accountOf = [&](qsizetype at) {
    qsizetype index = -1;
    for (qsizetype k = 0; k < accounts.size() && accounts[k].at <= at; ++k) index = k;
    return index;
  };
  for (qsizetype i = 0; i < transactions.size(); ++i) {
    const OfxTransaction& t = transactions[i];
    const RawTransaction& r = raw[i];
    if (accounts.size() > 1 && accountOf(r.at) != chosen) continue;
    Line line;
    line.number = static_cast<int>(i + 1);
    line.text = r.text;
    line.description = fromOfxText(t.name, r.name);
    if (line.description.isEmpty()) line.description = fromOfxText(t.memo, r.memo);
    // Money is never refused for want of a text.
    if (line.description.isEmpty()) line.description = QStringLiteral("（摘要なし）");
    // The date is the one the file writes (YYYYMMDD, then any time and zone): the bank's own
    // day, whatever this machine's time zone. libofx's time is not used for it, as it turns a
    // date it cannot read into today's.
    const QDate written = r.posted.size() >= 8 && allAsciiDigits(QStringView(r.posted).left(8))
                              ? QDate::fromString(r.posted.left(8), QStringLiteral("yyyyMMdd"))
                              : QDate();
    if (r.posted.isEmpty()) {
      line.problem = QStringLiteral("日付（DTPOSTED）がありません");
    } else if (!written.isValid()) {
      line.problem = QStringLiteral("日付「%1」が読めないか、ない日付です").arg(r.posted);
    } else if (r.amount.isEmpty() || !t.amountValid || !std::isfinite(t.amount)) {
      line.problem = r.amount.isEmpty() ? QStringLiteral("金額（TRNAMT）がありません")
                                       : QStringLiteral("金額「%1」が読めません").arg(r.amount);
    } else if (std::fabs(t.amount) >= static_cast<double>(kAmountLimit)) {
      line.problem = QStringLiteral("金額「%1」が大きすぎます").arg(r.amount);
    } else if (std::round(t.amount) != t.amount) {
      line.problem = QStringLiteral("金額「%1」に円未満の端数があります").arg(r.amount);
    } else if (t.amount == 0) {
      // A line of 0 yen moves no money: left out and listed, as in a CSV statement.
      line.problem = QStringLiteral("金額が 0 円の行です");
      st.leftOut << line;
      continue;
    } else {
      // Negative: money out (a withdrawal, a card purchase). Positive: money in (a deposit,
      // and on a card a payment or a refund).
      const qint64 yen = static_cast<qint64>(std::llround(t.amount));
      line.date = written;
      line.amount = yen < 0 ? -yen : yen;
      line.direction = yen < 0 ? Direction::Out : Direction::In;
      // TRNTYPE DEBIT is money out and CREDIT money in, whatever the sign of TRNAMT (some banks
      // write every amount positive); any other type follows the sign. A disagreement is told.
      const bool debit = r.type == QStringLiteral("DEBIT"), credit = r.type == QStringLiteral("CREDIT");
      if ((debit && yen > 0) || (credit && yen < 0)) {
        line.direction = debit ? Direction::Out : Direction::In;
        st.notes << QStringLiteral("%1件目：TRNTYPE は %2、金額は %3 です。TRNTYPE に従い%4にしました")
                        .arg(line.number)
                        .arg(r.type, r.amount, debit ? QStringLiteral("出金") : QStringLiteral("入金"));
      }
    }
    st.lines << line;
  }
  st.ok = true;
  return st;
}

}  // namespace

}  // namespace statement
