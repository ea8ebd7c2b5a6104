#pragma once
// The main window's other windows that its first screen does not need, and the libraries only
// they use: the report (Qt Print Support), the year charts (Qt Charts, Qt SVG), the backups
// (libarchive) and the statement import (libofx). Those libraries take as long to load as the
// rest of the start together, so the program does not link them: the windows are built into a
// module, "quilmo-windows.so", loaded the first time one of them is wanted (or the automatic
// backup runs at quit). A program that links the windows in (the tests) uses them directly.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "ledger/book.h"
#include "ledger/yearmonth.h"

class QWidget;

namespace entry {

// What the main window asks of those windows. Each open* returns the new window, parented to
// `main`, for the main window to place and show; or nullptr when one was already open (it is
// brought to the front) or could not be made (the user has been told).
class OtherWindows {
 public:
  virtual ~OtherWindows() = default;

  virtual QWidget* openReport(QWidget* main, const ledger::Book& book) = 0;
  // The year charts of the twelve months ending with `month`; an open one shows that month anew.
  virtual QWidget* openYear(QWidget* main, const ledger::Book& book, std::optional<ledger::YearMonth> month) = 0;
  // Tells an open year charts window that the book may have changed.
  virtual void tellYearWindows(QWidget* main) = 0;
  // `restored` runs after a restore has rewritten the book.
  virtual QWidget* openBackup(QWidget* main, const ledger::Book& book, std::function<void()> restored) = 0;
  // The import window on `account`; `imported` runs after an import with the account written to
  // and the month to show (none when the import wrote nothing the window can show).
  using Imported = std::function<void(const QString& account, std::optional<ledger::YearMonth> month)>;
  virtual QWidget* openImport(QWidget* main, const ledger::Book& book, const QString& account,
                              std::optional<ledger::YearMonth> shown, Imported imported) = 0;
  // Tells an open import window that the book may have changed.
  virtual void tellImportWindows(QWidget* main) = 0;
  // The phone page's window (its server runs on while the window is closed).
  virtual QWidget* openPhone(QWidget* main, const ledger::Book& book) = 0;
  // The automatic backup at the end, when the book changed since the newest backup.
  virtual void backupAtQuit(QWidget* main, const ledger::Book& book) = 0;
};

// The windows, loading the module the first time; nullptr when it cannot be loaded (`error`
// then says why, in Japanese, for the user).
OtherWindows* otherWindows(QString* error);
// The windows when they are already at hand (linked in or loaded), else nullptr: none of them
// can be open before the module is loaded.
OtherWindows* otherWindowsIfLoaded();

}  // namespace entry

// The module's one entry point (also found in a program that links the windows in).
extern "C" entry::OtherWindows* quilmo_other_windows();
