#pragma once
// Recording a new entry from the entry panel: the checks, the ledger line (and for a transfer
// the partner line), the appends and the roll-forward of the touched accounts. The main window
// and `quilmo-cli add` both record an entry through recordEntry.
#include <QString>
#include <optional>

#include "ledger/problems.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

namespace ledger {

// The amount field after it loses the focus: the expression evaluated, in the blank-or-minus
// form (" 950" for "300*3+50", " 0" for an empty field). Empty, with `problem` set, when the
// expression has more than 20 terms.
std::optional<QString> evaluateAmount(const QString& text, QString* problem = nullptr);

// The message for an amount expression that is too long.
QString tooManyTermsMessage();

// The fields of the entry panel, as they stand.
struct NewEntry {
  std::optional<YearMonth> month;  // the working month; empty when the typed texts are no month
  QString day;                     // the working day, two digits
  QString product;           // text4
  QString category;          // Text3
  QString amount;            // Text2
  int account = -1;          // position in Combo2 (the account number)
  QString accountName;       // text of Combo2
  int partner = -1;          // position in combo3 (the partner's account number)
  QString partnerName;       // text of combo3
};

// The lines an entry records.
struct EntryLines {
  QString line;          // into the account's month file
  bool transfer = false;
  QString partnerLine;   // into the partner's month file (transfers only)
};

// The ledger lines of an entry: MM + DD + product part, category, amount. For category "15"
// the product part is product + ">" + partner and the partner line product + "<" + account
// with category "16"; for "16" the mirror. Empty for a transfer without a partner.
std::optional<EntryLines> formEntryLines(const NewEntry& e);

struct EntryResult {
  enum class Outcome {
    FutureMonth,  // the shown month lies after this month: nothing written, fields kept
    Incomplete,   // a field is empty: nothing written, product and amount emptied
    NoPartner,    // a transfer without a partner: nothing written, grid rebuilt, fields emptied
    Refused,      // a text that would break the ledger line: nothing written, fields kept
    WriteFailed,  // a file could not be written: nothing recorded, fields kept
    Recorded,     // written and rolled forward
  };
  Outcome outcome = Outcome::Incomplete;
  QString account;        // the account number recorded into ("" when not reached)
  QString message;        // message box text, empty when none
  bool beep = false;
  bool rebuildGrid = false;
  bool clearFields = false;  // empty the product and the amount
};

// An entry given by names rather than by the panel's pickers, as the command line and the phone
// page give it: the account and the partner by name ("現金" or a line of the account list), the
// date as YYYY-MM-DD (today when empty), the category by its menu name or number (15 when left
// out and a partner is given), the amount as an expression.
struct NamedEntry {
  QString account;
  QString date;
  QString category;
  QString product;
  QString amount;
  QString partner;  // empty: not a transfer
};
struct NamedEntryResult {
  std::optional<NewEntry> entry;  // empty when refused
  QString refusal;                // why, for the user
  bool listsUnreadable = false;   // the refusal is that the account list or the menu cannot be read
  bool partnerNotTransfer = false; // the refusal is a partner given for a category that is no transfer
};
// The panel's fields for such an entry (which recordEntry then checks as the window's), or why not.
NamedEntryResult entryFromNames(const Book& book, const NamedEntry& named);

// Records the entry: checks the month, the fields and the texts, appends the line(s) to the
// month file(s) (a new month file starts with the balance brought forward) and rolls the
// touched accounts forward. Problems met while writing are added to `problems`.
EntryResult recordEntry(const ledger::Book& book, const NewEntry& e, ledger::Problems& problems);

}  // namespace ledger
