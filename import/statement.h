#pragma once
// Reading bank and card statements as their download pages give them: CSV (CP932 or UTF-8,
// with the header names Japanese banks and card companies use, or columns the user picks) and
// OFX 1.x / 2.x. Window-free (QtCore only): the import window, `quilmo-cli import` and the tests
// read statements through readStatement().
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace statement {

// Which way the money went.
enum class Direction {
  Out,     // money out of the account (a withdrawal, a card purchase)
  In,      // money into the account (a deposit, a salary)
  Refund,  // a negative amount in a card statement's single amount column (money back)
};

// One statement line (one CSV record or one OFX transaction).
struct Line {
  int number = 0;       // CSV: the file line the record starts on (1-based); OFX: the transaction's place (1-based)
  QString text;         // the record as it stands in the file, for messages
  QDate date;           // the statement date (invalid when refused)
  QString description;  // the description as read, trimmed
  qint64 amount = 0;    // yen, never negative; the direction says which way
  Direction direction = Direction::Out;
  QString problem;      // why the line cannot be imported ("" when it can), for the user
};

// The columns of a CSV statement, 0-based; -1 = none. Either `amount` (one signed column, as a
// card statement has) or `out` and/or `in` (a bank statement's two columns).
struct Columns {
  int date = -1;
  int description = -1;
  int out = -1;
  int in = -1;
  int amount = -1;
  bool operator==(const Columns&) const = default;
};

enum class Format { Csv, Ofx };

// How a single amount column is signed.
enum class AmountSign {
  Card,  // positive = money spent (Out), negative = money back (Refund)
  Bank,  // negative = money out (Out), positive = money in (In)
};

// The balance a statement gives for the account at the end of a day: what the account holds (a
// card's amount owed is negative, as the book keeps it).
struct ClosingBalance {
  QDate date;
  qint64 balance = 0;
  bool operator==(const ClosingBalance&) const = default;
};

struct Statement {
  bool ok = false;         // false: nothing could be read (`error` says why, for the user)
  QString error;
  Format format = Format::Csv;
  QString encoding;        // "CP932" or "UTF-8" (CSV)
  QStringList header;      // CSV: the header row's fields, or the first record's when none was recognised
                           // (the first as wide as the widest of the first ten, past a preamble)
  bool headerRecognised = false;  // CSV: the columns were found by their names
  bool columnsGuessed = false;    // CSV: no header was known and none picked: the columns were found
                                  // from the rows themselves (columnsNote says which, for the user)
  QString columnsNote;
  std::optional<AmountSign> sign;  // CSV with one amount column: the sign it was read with
  QString signNote;                // CSV: how the sign was decided when the balance decided it
  QStringList ofxAccounts;         // OFX: the accounts (ACCTID) of the file, in file order
  QStringList notes;               // what the reader decided for the user to know (OFX: a TRNTYPE
                                   // that overruled the sign of TRNAMT)
  Columns columns;         // CSV: the columns read
  QList<Line> lines;       // in file order, refused ones included
  std::optional<ClosingBalance> closing;  // CSV: the running balance column's last balance, in date
                                          // order; OFX: LEDGERBAL (BALAMT as of DTASOF). Empty when
                                          // the statement gives none.
  QList<Line> leftOut;     // records that are no statement line (a line of 0 yen, in OFX too; a card-holder
                           // line between two cards' lines, a total), in file order, `problem`
                           // saying which; listed for the user, not imported and not an error
};

// How to read a statement beyond what the file says.
struct ReadOptions {
  std::optional<Columns> columns;  // CSV: the columns to read, over the header
  std::optional<int> year;         // the year of dates written without one ("4月30日", "10/28")
  std::optional<AmountSign> sign;  // CSV: the sign of a single amount column, over the header's kind
                                   // and the running balance
  QString ofxAccount;              // OFX: the account (ACCTID) to read of a file that holds several
};

// One CSV record as RFC 4180 splits it: a quoted field may hold commas, doubled quotes and line
// breaks; records end at CR LF, LF or CR.
struct Record {
  QStringList fields;          // the fields, quotes removed (not trimmed)
  int line = 1;                // the file line the record starts on (1-based)
  QString text;                // the record as it stands in the text, without its line end
  bool unclosedQuote = false;  // a quoted field ran to the end of the text without its closing quote
};
QList<Record> splitCsvRecords(const QString& text);

// The columns a header row names (see readStatement), or empty when it names no date,
// description and amount (out / in, or one amount) column.
std::optional<Columns> columnsOfHeader(const QStringList& header);

// Reads a statement from its bytes. The format is found by looking at the bytes (OFX headers
// or an <OFX> element; otherwise CSV). For CSV, `columns` overrides the header; without it and
// without a recognised header, `ok` is false with `header` set so that the user can pick columns.
//
// CSV header names (full-width or half-width, "(円)" after a money column's name ignored; the
// header is looked for among the first ten records, so a preamble may come before it):
//   date         日付 取引日 お取引日 利用日 ご利用日 勘定日 利用日/キャンセル日 ご利用年月日
//                取引年月日 取扱日付 月日 / Date, Transaction Date, Posted Date, Posting Date
//   description  摘要 内容 取引先 お取引内容 取引内容 利用店名 ご利用店名 ご利用店名・商品名
//                利用店名・商品名 ご利用箇所 利用店舗 入出金内容 摘要内容 詳細１ /
//                Description, Payee, Name, Memo
//   out          出金 出金金額 お引出し お支払金額 支払金額 支払い金額 払出金額 /
//                Withdrawal(s), Debit, Money Out, Paid Out
//   in           入金 入金金額 お預入れ お預り金額 預かり金額 受入金額 / Deposit(s), Credit, Money In,
//                Paid In
//   amount       a card's amount used: 利用金額 ご利用金額 利用金額（税込） ご利用額 (positive =
//                spent → Out, negative → Refund); money both ways: 入出金 金額 入金・利用額 Amount
//                (negative → Out, positive → In)
// Where a file has two names of one kind, the one listed first wins. An in column makes it a
// bank statement (out / in); else a card amount column a card statement (a お支払金額 beside it
// is ignored). Picked columns read a single amount column the card way, unless it is the
// column a recognised header names as one for money both ways.
// Records without a date and without an amount are no lines (notes, blank records), nor are the
// dateless records after the last dated one (a card statement's totals); every other record
// is a line, refused (with `problem`) when its date, amounts or quotes cannot be read, when
// out and in are both empty or both hold an amount, or when the amount is 0.
//
// OFX: every STMTTRN is a line, numbered in file order: its DTPOSTED as the date the file
// writes (the bank's own day, whatever this machine's time zone; refused when its first eight
// digits are not a real day), its TRNAMT (negative → Out, positive → In, on a card statement
// too: a payment or a refund there is money in; but TRNTYPE DEBIT is always money out and CREDIT
// always money in, a disagreement told in `notes`), and NAME (MEMO where NAME is empty, else
// "（摘要なし）"). A file of several statements (accounts) is read for options.ofxAccount and
// refused, listing them in `ofxAccounts`, without it; a statement whose CURDEF is not JPY is
// refused whole, naming the currency. A file libofx cannot read, one without its closing </OFX> (cut
// short), or one with transactions libofx did not deliver is refused whole.
Statement readStatement(const QByteArray& bytes, const std::optional<Columns>& columns = std::nullopt);
Statement readStatement(const QByteArray& bytes, const ReadOptions& options);
// The format readStatement reads the bytes as: OFX when they begin with an OFX 1 header
// ("OFXHEADER:") or hold "<OFX>" or "<?OFX" in their first 4 KiB; CSV otherwise.
Format formatOf(const QByteArray& bytes);

// Reads the file; `ok` false with a message naming it when it cannot be read.
Statement readStatementFile(const QString& path, const std::optional<Columns>& columns = std::nullopt);
Statement readStatementFile(const QString& path, const ReadOptions& options);

// The date forms of statements: 2024/05/03, 2024/5/3, 2024-05-03, 20240503, 2024年5月3日, and
// Japanese era dates (R6.5.3, R06/05/03, 令和6年5月3日, H31.4.30). Empty when the text is not a
// date or not a real day.
// Also 2024.05.03, full-width digits and signs, and a time of day after the date ("2024/05/03
// 12:34"). An era date must fall within its era: 令和 R from 2019-05-01, 平成 H 1989-01-08 to
// 2019-04-30, 昭和 S 1926-12-25 to 1989-01-07 (元年 is year 1).
std::optional<QDate> parseDate(const QString& text);

// The amount forms: 1,234 / ￥1,234 / 1,234円 / full-width digits / a minus sign or △ in front.
// Signed; empty when the text is not a whole number of yen.
// Also ¥ or "\" for ￥, ▲ for △, "−" (U+2212) and "－" for "-", a zero fraction ("-1234.00").
// Commas must group three digits; a fraction that is not zero, a size of 10^15 or more, or
// digits of other scripts are refused.
std::optional<qint64> parseAmount(const QString& text);

// The product a description becomes in a ledger line: trimmed; half-width katakana turned into
// full-width with voiced marks joined (ﾃﾞﾝｷﾀﾞｲ → デンキダイ); a comma turned into "，"; characters
// that CP932 cannot hold go through the store's Linux-input mapping, and any left become "？"
// (`changed` set then). Other characters stay as they are.
// So that the product cannot change what the ledger line means: line breaks and other control
// characters become one space, ">" and "<" (the transfer marks) become "＞" and "＜", and "繰越"
// (the carry-over line's mark) becomes "繰り越". These do not count as `changed`.
QString productOf(const QString& description, bool* changed = nullptr);

}  // namespace statement
