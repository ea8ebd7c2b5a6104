#pragma once
// The one unit through which every data file is read and written.
//
// Files live in the book's folder under bare names. Contents are CP932 with CR LF line
// ends. Names match without regard to ASCII letter case: an existing "G002405.D20" is the file
// asked for as "G002405.d20". Every write replaces the file atomically, so a failed write leaves
// the old file whole; text that CP932 cannot hold is refused before anything is written.
#include <QByteArray>
#include <QString>
#include <optional>
#include <QStringList>
#include <functional>

#include "ledger/book.h"

namespace ledger {

// The outcome of reading a file.
struct FileText {
  bool exists = false;  // a file of that name (any letter case) was found
  bool ok = false;      // it was read and decoded without error
  QString text;         // the decoded content (only when ok)
  QString error;        // why it could not be read (a message for the user)
};

// The outcome of writing a file.
struct WriteResult {
  bool ok = true;
  QString error;  // names the file and the reason, for the user
  explicit operator bool() const { return ok; }
};

// The name of the existing file that matches `name` without regard to letter case, or `name`
// itself when there is none. The directory is listed only when its contents have changed.
QString resolveName(const Book& book, const QString& name);

// Forgets the remembered listing of the book's folder, so that the next lookup lists it
// again: for when another program may have changed the folder within the file system's
// time-stamp resolution (start-up recovery, tests that change the folder behind the store).
void forgetListing(const Book& book);

// How many times a file of the book's folder has been written or removed through this store in
// this process (every action, undo and redo, the journal's recovery), for a window that shows
// numbers read from the files: it reads them again only when the count has moved since. Changes
// made by other programs are not counted.
quint64 changeCount(const Book& book);

// Whether a file of that name exists (any letter case).
bool fileExists(const Book& book, const QString& name);

// Reads and decodes a whole file. Bytes that are not CP932 make the read fail.
FileText readText(const Book& book, const QString& name);

// Reads a whole file's bytes.
struct FileBytes {
  bool exists = false;
  bool ok = false;
  QByteArray bytes;
  QString error;
};
FileBytes readBytes(const Book& book, const QString& name);

// Splits a text into lines at CR LF (or a lone CR or LF); a final line end adds no empty line.
QStringList splitLines(const QString& text);

// Reads a file as lines. ok is false when it is missing or unreadable.
struct FileLines {
  bool exists = false;
  bool ok = false;
  QStringList lines;
  QString error;
};
FileLines readLines(const Book& book, const QString& name);
// The lines of a small file the book may do without (the import's rules and layouts, the kept
// statement balances): none when it is missing; empty, with the reason in `problem`, when it exists
// and cannot be read.
std::optional<QStringList> readOptionalLines(const Book& book, const QString& name, QString* problem);

// The lines of such a file with `line` in place of the first one that `same` picks (any later ones
// it picks are left out), or added at the end when it picks none; every other line is kept as it
// is. For the files keyed by part of each line (a rule's text, a layout's header, a balance's
// account and day).
template <typename Same>
QStringList withLineReplaced(const QStringList& lines, const QString& line, Same&& same) {
  QStringList out;
  out.reserve(lines.size() + 1);
  bool placed = false;
  for (const QString& old : lines) {
    if (!same(old)) {
      out << old;
    } else if (!placed) {
      out << line;
      placed = true;
    }
  }
  if (!placed) out << line;
  return out;
}

// Replaces the file with `text` encoded as CP932, atomically. The file keeps the letter case of
// an existing file's name; a new file gets `name` as given. A file that already holds exactly
// these bytes is left untouched (not even its modification time changes).
WriteResult writeText(const Book& book, const QString& name, const QString& text);

// Replaces the file with exactly these bytes, atomically.
WriteResult writeBytes(const Book& book, const QString& name, const QByteArray& bytes);

// A last line without its line end gets CR LF, so that what is appended starts a line.
QByteArray withLineEnd(const QByteArray& existing);

// Replaces a file the user names that is not a data file (a report written out) with exactly
// these bytes, atomically. `path` is relative to the book's folder or absolute; a file in
// the book's folder is matched without regard to letter case like a data file, and read-only
// mode refuses it there only. It never replaces a data file of the book's folder (see
// isDataFileName). An empty path or a failed write gives the name and the reason.
WriteResult writeFileAt(const Book& book, const QString& path, const QByteArray& bytes);

// Whether a bare file name is one of the account book's own data files (month ledger and
// balance files, the account list, the menu, the budget, the tax rate, the recurring list, the
// totals register, the help file, "file.tmp", the import's rules "取込規則.dat" and layouts
// "取込様式.dat", the kept statement balances "明細残高.dat"), without regard
// to letter case.
bool isDataFileName(const QString& name);

// Replaces the file with the lines, each followed by CR LF.
WriteResult writeLines(const Book& book, const QString& name, const QStringList& lines);

// Adds the lines, each followed by CR LF, at the end of the file (created when missing). The
// whole file is replaced in one step, so the lines go in together or not at all.
WriteResult appendLines(const Book& book, const QString& name, const QStringList& lines);

// Removes the file when it exists; a missing file is not an error.
bool removeFile(const Book& book, const QString& name);

// The names of the files in the book's folder that `accept` takes (one listing at most).
QStringList listNames(const Book& book, const std::function<bool(const QString&)>& accept);

// Read-only mode, for a data folder the program cannot write: every write, append and removal
// is refused with kReadOnlyMessage and nothing on disk changes.
void setReadOnly(const Book& book, bool on);
bool isReadOnly(const Book& book);
inline const QString kReadOnlyMessage =
    QStringLiteral("読み取り専用で開いているため、変更は保存できません");

// The refusal of a write outside any operation where operations are required (ledger/book.h).
inline const QString kNoOperationMessage =
    QStringLiteral("操作（ledger::Operation）の外で %1 を変更しようとしました");

// Why the book's folder cannot be written (asked of the file system; nothing is created), in
// Japanese with the system's reason after it; empty when it can be written.
QString folderWriteProblem(const Book& book);

// A seam for tests and fault injection: called before each step of putting a file in place
// (writing its bytes, flushing them to disk, renaming the new file over the old), before each
// file or folder is created or a file removed, and before each flush of a folder's entries.
// Returning false makes that step fail as a full disk would (a failing write writes part of the
// bytes first). The file name is the bare name of the data file being replaced, created
// (its temporary file) or removed; a journal record's path (".quilmo/NAME"); or, for the flush
// of a folder, "." (the book's folder) or ".quilmo".
enum class WriteStep { Write, Flush, Rename, Create, Remove };
using FaultHook = std::function<bool(WriteStep step, const QString& fileName)>;
void setFaultHook(FaultHook hook);

// Removes what interrupted writes of this store left in the book's folder: its own
// temporary files (".NAME.quilmo-XXXXXX") and those of earlier versions (a data file's name
// followed by "." and six random letters and digits). Nothing else is touched. Returns the
// names removed. The folder is listed afresh, and that listing serves the lookups that follow.
QStringList removeLeftoverTemporaries(const Book& book);

// Characters that Japanese input on Linux gives where CP932 files hold a look-alike (〜 −
// ‖ ¢ £ ¬ —) are replaced by the CP932 ones; every other character is left as it is. Writing
// and the "can it be saved" checks both go through this, so such text is taken everywhere.
QString toCp932Forms(const QString& text);

// CP932 encoding and decoding of whole texts.
bool encodeCp932(const QString& text, QByteArray* out);
bool decodeCp932(const QByteArray& bytes, QString* out);

// The first character of `text` that CP932 cannot hold, or an empty string when all can.
QString firstUnencodable(const QString& text);

// File names of the store.
inline const QString kAccountListFile = QStringLiteral("口座名.dat");
inline const QString kMenuFile = QStringLiteral("menuna.dat");
inline const QString kScratchFile = QStringLiteral("file.tmp");
inline const QString kBudgetFile = QStringLiteral("yosan.d20");
inline const QString kTaxRateFile = QStringLiteral("shohizei.txt");
inline const QString kRecurringFile = QStringLiteral("ikaktu.txt");
inline const QString kTotalsFile = QStringLiteral("全合計.dat");
inline const QString kHelpFile = QStringLiteral("quilmo15.hlp");

}  // namespace ledger
