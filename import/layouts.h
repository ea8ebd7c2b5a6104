#pragma once
// Statement layouts the user chose, kept in the book: where a CSV statement was read with
// columns the user named (the window's column pickers, `--date-column` and the rest) and/or a
// single amount column's sign turned round (金額の向き, `--amount-sign`), the choice is kept for
// the statement's header row, and the next statement with the same header row is read with it
// unless the user names columns or the sign again (what the user names always wins, part by
// part: named columns over kept columns, a named sign over a kept sign).
//
// Window-free (QtCore only). The import window and `quilmo-cli import` read statements through
// readWithKeptLayout(); the layout to keep goes into importing::Options::layout, and
// importing::applyPlan() writes it inside the import's own operation, so that one 元に戻す takes
// back the import and the kept layout together. A dry run or a preview keeps nothing.
//
// The layouts file (kLayoutsFile in the data folder, CP932, CR LF): one layout a line, fields
// separated by TAB:
//
//     日付列 TAB 摘要列 TAB 出金列 TAB 入金列 TAB 金額列 TAB 向き TAB 見出し1 TAB 見出し2 …
//
// The five columns are numbers from 1, or empty for none; all five empty when only the sign is
// kept (the header's own columns are read then). 向き is "out" (positive is money out), "in"
// (positive is money in) or empty (not kept). The rest are the header row's fields as read
// (trimmed), one or more. In a header field "%", TAB, CR, LF, other control characters and
// every character that CP932 cannot hold as it is are written as "%" and two hexadecimal
// digits for each of its UTF-8 bytes ("%25" for "%"), so that no header name, whatever commas,
// quotes or line breaks it holds, can break a line. A line that does not read so (another
// program's, a damaged one) is passed over when reading and kept as it is when writing.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "import/statement.h"
#include "ledger/book.h"

namespace importing {

// The layouts file of the data folder.
inline const QString kLayoutsFile = QStringLiteral("取込様式.dat");

// What the user chose for the statements of one header row.
struct Layout {
  std::optional<statement::Columns> columns;   // the columns to read
  std::optional<statement::AmountSign> sign;   // a single amount column's sign
  bool empty() const { return !columns && !sign; }
  bool operator==(const Layout&) const = default;
};

// A layout with the header row it is kept for.
struct KeptLayout {
  QStringList header;  // the header row's fields as read (statement::Statement::header)
  Layout layout;
  bool operator==(const KeptLayout&) const = default;
};

// A layout as one line of the layouts file, and back. parseLayoutLine is empty for a line
// that is not a layout: too few fields, a column that is not a number from 1, a sign other
// than "out" / "in", columns without a date and a description and amounts, a "%" not followed
// by two hexadecimal digits of UTF-8, or nothing kept at all.
QString layoutLine(const KeptLayout& kept);
std::optional<KeptLayout> parseLayoutLine(const QString& line);

struct Layouts {
  bool ok = true;      // false: the file exists but cannot be read (`problem` says why)
  QString problem;
  QList<KeptLayout> layouts;  // in file order; lines that are not layouts are left out

  // Reads the layouts file through the data store; a missing file is no layouts.
  static Layouts read(const ledger::Book& book);
  // The layout kept for the header row (the first line for it); empty when none is.
  std::optional<Layout> of(const QStringList& header) const;
};

// The header row a layout of this statement is kept for: a CSV statement's header row, not a
// line of data standing for one (a file without a header row, whose first record holds a
// date); empty when none is.
std::optional<QStringList> layoutKeyOf(const statement::Statement& read);

// Keeps the layout for its header: it replaces the line of the same header (later lines of that
// header go) or is added at the end; every other line stays as it is. Written through the store
// inside its own operation (joining a running one). Returns false with the reason (for the user)
// in `problem`, writing nothing, when the header or the layout cannot be kept (no header, an
// empty layout) or the file exists but cannot be read (its lines would be lost) or written.
bool rememberLayout(const ledger::Book& book, const KeptLayout& kept, QString* problem = nullptr);

// A statement file read with the layout kept for its header.
struct LayoutRead {
  statement::Statement statement;  // as read; `notes` ends with what the kept layout did
                                   // ("前に指定した列で読みました（…）") or why the layouts file was not used
  Layout used;                     // the parts of the kept layout it was read with (empty: none)
  std::optional<KeptLayout> keep;  // what applying the import keeps: the user's columns and sign
                                   // (named now, else kept before) for this header; empty when the
                                   // user chose nothing, or the statement has no header row
};

// Reads the statement file as statement::readStatementFile(path, options) does; where the
// options leave the columns or the sign open and a layout is kept for the statement's header,
// the file is read with the kept columns and/or sign, and a note says so. A layouts file that
// cannot be read is passed over with a note saying so: the statement is read as if none was
// kept, and nothing is to be kept (`keep` empty) so that the file is not rewritten. A kept
// layout the statement cannot be read with is passed over, said so.
LayoutRead readWithKeptLayout(const ledger::Book& book, const QString& path, const statement::ReadOptions& options);

// "前に指定した列で読みました（日付 1列目（利用日）、摘要 3列目（利用店）、金額 4列目）",
// "前に指定した金額の向き（正が支払い）で読みました", or both in one ("前に指定した列と金額の向きで…").
QString keptLayoutNote(const Layout& used, const QStringList& header);

}  // namespace importing
