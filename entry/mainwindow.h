#pragma once
// The main window: the daily entry window with the working date, the month grid of one
// account, the entry panel, the grid editors and the receipt panel.
//
// The window is thin: its handlers read the controls, call the window-free functions of
// entry/*_logic.h and ledger/, and show what comes back. The handlers are spread over
// mainwindow.cpp (load, activation, grid, menus), mainwindow_dates.cpp (date navigation),
// mainwindow_entry.cpp (pickers and new entries), mainwindow_edit.cpp (editing, deleting, sorting),
// mainwindow_receipt.cpp (receipt panel), mainwindow_undo.cpp (undo and redo), mainwindow_search.cpp
// (the search window) and mainwindow_import.cpp (the statement import window).
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "entry/monthgrid_logic.h"
#include "entry/startup_logic.h"
#include "ledger/accounts.h"
#include "ledger/book.h"
#include "ledger/problems.h"
#include "ledger/yearmonth.h"
#include "platform/windows.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;

namespace entry {
class BookWatch;
class OtherWindows;
}
namespace platform {
class BookAnnouncer;
class FlexGrid;
}

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The main window on `book` (opened with entry::openBookFolder).
  explicit MainWindow(const ledger::Book& book, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The book the window shows.
  const ledger::Book& book() const { return book_; }
  // "帳簿を開く": the windows of the present book close, then the folder is opened as at a start
  // (recovery of an interrupted action, first-run and new-month set-up) and the window shows it.
  // A folder that cannot be used is refused with a message and the present book stays. Returns
  // whether the other book was opened.
  bool openBook(const QString& folder);

  // Runs the activation as when the user returns to this window from another window of the
  // program (reload the lists, show cash). Called by the window itself; public for tests.
  void activate();

  // rebuildGrid: rebuilds the grid and the balance box for the selected account and the shown
  // month, and saves the balance file while that month is this month.
  void rebuildGrid();
  // switchAccount: the account switch: shows the selected account's balance file and rebuilds the grid.
  void switchAccount();
  // loadAccounts: fills the account selector and the account list from the account list file.
  void loadAccounts();
  // loadPartnerAccounts: fills the transfer partner selector; ends the program without an account list.
  void loadPartnerAccounts();
  // The same two from an account list already read.
  void loadAccounts(const ledger::AccountList& accounts);
  // Fills the category picker and the grid's category editor from the menu's names.
  void fillCategories(const QStringList& names);
  void loadPartnerAccounts(const ledger::AccountList& accounts);

  // The two-digit number of the account the window last showed or wrote.
  QString shownAccount;
  // The month the date fields show: their typed texts read as a month (the one place the window
  // turns them into one); empty while they name no month.
  std::optional<ledger::YearMonth> shownMonth() const;
  // What the grid shows now (entries, "dataなし", or rows above an unreadable line).
  entry::MonthGrid::Kind gridKind() const { return gridKind_; }

  // Marks a window of this program, so that coming back from it counts as an activation.
  static void markProgramWindow(QWidget* w);

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void buildControls();
  void buildMenus();
  void load();
  // The title: the program, the book's folder name, and whether it is read-only.
  void updateTitle();
  // Fills "最近の帳簿" from the user's settings (when the file menu opens).
  void fillRecentBooks();
  // "帳簿を開く(&O)...": asks for a folder and opens it.
  void chooseBook();
  // Shows the problems an operation met (a file not written, a line not read), if any.
  void reportProblems(const ledger::Problems& problems);
  // Selects an account position in Combo2 and runs the account switch once.
  void selectAccount(int position);
  void backgroundClicked();

 public:
  // Controls, named as their objectName.
  QLineEdit* nen = nullptr;  // the year field (two digits) of the working date
  QLineEdit* gatu = nullptr;  // the month field of the working date
  QLineEdit* nichi = nullptr;  // the day field of the working date
  QScrollBar* VScroll1 = nullptr;  // the year spin bar beside the year field
  QScrollBar* VScroll2 = nullptr;  // the month spin bar; rolls over into the next or previous year
  QScrollBar* VScroll3 = nullptr;  // the day spin bar; rolls over into the next or previous month
  QLabel* ltuki = nullptr;  // the "年" caption after the year field
  QLabel* Labelx = nullptr;  // the "月" caption after the month field
  QLabel* Label3 = nullptr;  // the "日" caption after the day field
  QLabel* Label11 = nullptr;  // today's date with its weekday
  QLabel* lblBalanceCheck = nullptr;  // kept statement balances of the shown account the book does not reach
  QLabel* Label9 = nullptr;  // the "口座" caption before the account picker
  QComboBox* Combo2 = nullptr;  // the account picker: cash first, then the accounts of the account list
  QLabel* Label12 = nullptr;  // the "残高" caption; asks for an account when deleting without one
  QLineEdit* zandaka = nullptr;  // the selected account's balance
  platform::FlexGrid* MSFlexGrid1 = nullptr;  // the month grid of the selected account's entries
  QLabel* Label6 = nullptr;  // the "金額" caption before the amount field
  QLineEdit* Text2 = nullptr;  // the amount field; an expression such as 300*3+50 is worked out
  QLabel* Label7 = nullptr;  // the "項目" caption before the category picker
  QComboBox* Combo1 = nullptr;  // the category picker
  QLineEdit* Text3 = nullptr;  // the chosen category's number
  QLabel* Label8 = nullptr;  // the "品目" caption before the product field
  QLineEdit* text4 = nullptr;  // the product field; Enter records the entry
  QListWidget* List1 = nullptr;  // the chosen category's product list
  QListWidget* List3 = nullptr;  // the account list: clicking one records the entry into it
  QComboBox* combo3 = nullptr;  // the transfer partner picker, shown for the two transfer categories
  QLabel* Label1 = nullptr;  // a caption beside the transfer partner picker, emptied with each entry
  QLabel* Label2 = nullptr;  // the transfer direction caption ("移動→先" or "移動←元")
  QPushButton* Command11 = nullptr;  // "登録": puts the typed product first in its category's list
  QPushButton* Command1 = nullptr;  // "OK": records the entry
  QComboBox* Combo4 = nullptr;  // the grid's day editor, laid over a clicked day cell
  QComboBox* Combo5 = nullptr;  // the grid's category editor, laid over a clicked category cell
  QLineEdit* Text1 = nullptr;  // the grid's text editor for a clicked product or amount cell
  QPushButton* Command4 = nullptr;  // "削除": deletes the grid's current line
  QLabel* Label10 = nullptr;  // names the grid's current row ("5行を") for the delete button
  QPushButton* Command3 = nullptr;  // "ソート": orders the month's lines by day
  QPushButton* Command2 = nullptr;  // "レシートへ": opens the receipt panel and adds the entry as a receipt line
  QGroupBox* Frame1 = nullptr;  // the receipt panel, laid over the left of the grid
  QLabel* Label16 = nullptr;  // the receipt list's column caption ("項番,品名,金額")
  QListWidget* List4 = nullptr;  // the receipt lines
  QLabel* Label13 = nullptr;  // the "合計" caption before the receipt total
  QLabel* Label14 = nullptr;  // the receipt total
  QLabel* Label15 = nullptr;  // the "金額調整" caption above the amount adjuster
  QLabel* Label18 = nullptr;  // the hint to select a receipt line to adjust
  QScrollBar* VScroll4 = nullptr;  // the amount adjuster for the selected receipt line
  QPushButton* Command6 = nullptr;  // "削除": removes the selected receipt line
  QPushButton* Command7 = nullptr;  // "全削除": removes every receipt line
  QCheckBox* Check1 = nullptr;  // "消費税付加": whether a line added to the receipt gets tax
  QLineEdit* Text5 = nullptr;  // the tax rate box (saved into shohizei.txt)
  QLabel* Label17 = nullptr;  // the "％" caption after the tax rate box
  QPushButton* Command5 = nullptr;  // "一括処理": records every receipt line into the shown account's month

  // Menu items.
  QAction* mnuOpenBook = nullptr;  // "帳簿を開く(&O)..."
  QMenu* mnuRecentBooks = nullptr;  // "最近の帳簿": the last five books opened
  QAction* mnuPrint = nullptr;
  QAction* mnuBackup = nullptr;
  // mnuImport ("明細の取り込み(&I)...") is declared with the import window's handlers below.
  QAction* mnuExit = nullptr;
  QAction* mnuUndo = nullptr;
  QAction* mnuRedo = nullptr;
  QAction* mnuDisp = nullptr;
  QAction* mnuYear = nullptr;  // "年間グラフ(&Y)"
  QAction* mnuOptions = nullptr;
  QAction* mnuIkkatu = nullptr;
  QAction* mnuReconcile = nullptr;  // "残高の照合(&B)..."
  QAction* mnuhlp = nullptr;
  QAction* mnuHelpAbout = nullptr;

 private:
  ledger::Book book_;  // the book the window shows
  entry::MonthGrid::Kind gridKind_ = entry::MonthGrid::Kind::NoData;
  platform::ReturnTracker returns_;  // when the lists are read again
  // The cash balance file as load() read (or set up) it, for the account switch of the
  // activation that follows at once; empty once used or once the event loop has run.
  std::optional<entry::BalanceFile> startCash_;
  // rebuildGrid with the shown account's balance file as just read (null: not known).
  void rebuildGrid(const entry::BalanceFile* knownBalance);
  bool selectingAccount_ = false;
  // Shows the shown account's kept statement balances that the book does not reach; compared
  // again only when the account or the book changed since.
  void showBalanceCheck();
  // Shows the window "残高の照合" for the shown account, modeless beside this one.
  void openReconcile();
  QString balanceCheckAccount_;
  quint64 balanceCheckCount_ = ~quint64(0);

  // ---- Changes of other programs (mainwindow_refresh.cpp) ----
 public:
  // Shows the book as the files now stand after another program changed it: the lists (when they
  // differ), the month and balance of the shown account with the chosen row kept, and the
  // recurring list and import preview of open windows. Nothing the user is typing is touched.
  void showChangesOfOtherPrograms();
  // Whether the window can show such changes now: not while its own action runs, a row of the
  // grid is being edited or a dialog waits for the user.
  bool readyToShowChanges() const;

 private:
  void startWatchingBook();
  std::unique_ptr<entry::BookWatch> bookWatch_;

  // ---- Date navigation (mainwindow_dates.cpp) ----
 private:
  void setupDateNavigation();

 public:
  // Year bar changed: the year field becomes the bar's last two digits; rebuilds the grid.
  void VScroll1_Change(int value);
  // Month bar changed: sets the month, rolling 13 over to 01 of the next year and 0 to 12 of
  // the year before; rebuilds the grid.
  void VScroll2_Change(int value);
  // Day bar changed: sets the day, rolling 0 back to the last day of the month before and a day
  // past the month's end over to the 1st of the next month; rebuilds the grid.
  void VScroll3_Change(int value);
  // Key-up in a date field: two characters rebuild the grid, more empty the field.
  void dateField_KeyUp(QLineEdit* field);
  // Click into a date field: empties it for a new value.
  void dateField_Click(QLineEdit* field);

  // ---- Category and product pickers, new entry (mainwindow_entry.cpp) ----
 private:
  void setupEntry();

 public:
  // Category chosen in Combo1: sets the category number, lists its products and shows the
  // partner selector for the transfer categories.
  void Combo1_Click(int position);
  // Product picked in List1: puts it into the product field and learns it.
  void List1_Click(int row);
  // learnProduct: product learning: moves the product in text4 to the front of its category's menu
  // line and shows the category's 20 products.
  void learnProduct();
  // Typing in the product field (any key but Enter): offers "登録".
  void text4_KeyPress();
  // Enter in the product field: evaluates the amount and records the entry.
  void text4_Enter();
  // "登録": puts the typed product first in its category's product list.
  void Command11_Click();
  // Amount field: a click empties it, getting the focus offers the account list and reloads
  // the accounts (back to cash), losing it evaluates the amount expression.
  void Text2_Click();
  void Text2_GotFocus();
  void Text2_LostFocus();
  // Account clicked in List3: selects it, switches the grid to it and records the entry there.
  void List3_Click(int row);
  // "OK": records the entry.
  void Command1_Click();
  // recordFromPanel: records the entry of the entry panel into the selected account's month file (for a
  // transfer also into the partner's), rolls the balances forward and rebuilds the grid.
  void recordFromPanel();

  // ---- Editing, deleting and sorting lines (mainwindow_edit.cpp) ----
 public:
  // Mouse-down on a grid cell: opens the editor of the clicked column over the cell.
  void gridMouseDown(int row, int col);
  // Click on the grid: names the current row in Label10 ("5行を").
  void gridClick(int row, int col);
  // A day chosen in Combo4: writes it into the edited row.
  void Combo4Click();
  // A category chosen in Combo5: writes it into the edited row.
  void Combo5Click();
  // Enter in Text1: checks the typed text and writes it into the edited row.
  void Text1Enter();
  // rewriteRow: writes grid row `row` back to the month file, rolls the account forward and
  // rebuilds the grid with the row still selected.
  void rewriteRow(int row);
  // The delete button: deletes the current row's line (and a transfer's partner line).
  void Command4Click();
  // deleteCurrentRow: deletes the current row's line and its transfer partner, rolls forward, rebuilds.
  void deleteCurrentRow();
  // The sort button: orders the shown month's lines by day.
  void Command3Click();
  // Hides the three grid editors without writing anything.
  void hideEditors();

 private:
  void setupEditing();
  void updateLabel10();
  // Whether the grid still shows what it showed when the editor was opened.
  bool editContextHolds() const;
  QStringList rowCells(int row) const;
  int editRow_ = 0;
  int editCol_ = 0;
  QString editAccount_;
  std::optional<ledger::YearMonth> editMonth_;
  QStringList editCells_;  // the row's cells when the editor was opened

  // ---- Receipt panel (mainwindow_receipt.cpp) ----
 public:
  // Click on Command2 "レシートへ": shows the panel and adds the entry fields as a receipt line.
  void Command2_Click();
  // Selection of a line in List4: loads its amount into the adjuster VScroll4.
  void List4_Click();
  // Change of VScroll4: writes the adjuster's value into the selected receipt line.
  void VScroll4_Change(int value);
  // Click on Command6 "削除": removes the selected receipt line.
  void Command6_Click();
  // Click on Command7 "全削除": removes every receipt line.
  void Command7_Click();
  // Click on Command5 "一括処理": registers every receipt line into the shown account's month.
  void Command5_Click();
  // Key-up in Text5: saves the tax rate into "shohizei.txt".
  void Text5_KeyUp();
  // showReceiptTotal: recomputes the receipt total into Label14.
  void showReceiptTotal();

 private:
  void setupReceipt();
  QStringList receiptLines() const;
  // Selects no receipt line, so the adjuster has nothing to change.
  void clearReceiptSelection();
  // The List4 row whose amount the adjuster holds; -1 when it holds none.
  int adjustRow_ = -1;
  // The rate box was changed without a key (paste from the context menu) since the last save.
  bool rateEditedUnsaved_ = false;

  // ---- Undo and redo of whole actions (mainwindow_undo.cpp) ----
 public:
  // "元に戻す": takes back the last action (every file it changed), then shows the result.
  void mnuUndo_Click();
  // "やり直し": does the last undone action again, then shows the result.
  void mnuRedo_Click();
  // Names the actions that undo and redo would take in the menu items.
  void refreshUndoMenu();

 private:
  void setupUndo(QMenu* edit);
  // Undo or redo, then the window shows what the files hold now.
  void runUndoRedo(bool redo);

  // ---- Settings, help and version windows (mainwindow.cpp) ----
 private:
  // Shows the analysis window for the month shown, modeless.
  void openDisp();
  void openOptions();
  void openRecurring();
  void openReport();
  // Shows the year charts window; tellYearWindow tells an open one that the book may have changed.
  void openYear();
  void tellYearWindow();
  void openBackup();
  void openHelp();
  void openAbout();
  // The report, year charts, backup and import windows (entry/otherwindows.h), loaded when first
  // wanted; nullptr, the user told why, when they cannot be.
  entry::OtherWindows* otherWindows();
  // Shows a window just made, modeless beside this one (nullptr: nothing new to show).
  void showBeside(QWidget* w);

  // ---- The search window (mainwindow_search.cpp) ----
 public:
  // Shows grid row `row` of `account` (two digits) in `month`: the window comes to the front with
  // its lists read again (as on a return), the working date moves to the month (the day kept,
  // or the month's last day when the month is shorter), the account is selected and the row is
  // made the current one.
  void showLine(const QString& account, const ledger::YearMonth& month, int row);
  // "検索": shows the search window, modeless beside this one; one at a time.
  void openSearch();
  QAction* mnuSearch = nullptr;  // "検索(&F)..."

 private:
  void setupSearch(QMenu* edit);
  // Moves the working date to `month`, the day kept (or the month's last day when the month is
  // shorter), without rebuilding the grid.
  void moveToMonth(const ledger::YearMonth& month);

  // ---- The statement import (mainwindow_import.cpp) ----
 public:
  // "明細の取り込み": shows the import window, modeless beside this one, with the shown account
  // chosen; one at a time.
  void openImport();
  // After an import into `account`: the lists are read again and the window shows the account in
  // `month` (the import window chooses it: the month shown, when lines went into it, or else the
  // newest month written into); the undo menu names the import.
  void showImported(const QString& account, std::optional<ledger::YearMonth> month);
  QAction* mnuImport = nullptr;  // "明細の取り込み(&I)..."
  QAction* mnuPhone = nullptr;   // "スマホから入力(&M)..."
  void openPhone();

 private:
  // An open import window plans its lines again: the book was changed by undo, redo or a restore.
  void tellImportWindow();

  // ---- One window per book (mainwindow_announce.cpp) ----
 public:
  // Whether a window of another start already showed the book when this window was made (two
  // starts on one book at once): that one was brought to the front, and this one should not be
  // shown (app/main.cpp ends the start).
  bool shownElsewhere() const { return shownElsewhere_; }

 signals:
  // Another start on the window's book brought the window to the front.
  void broughtToFront();

 private:
  // Announces the window's book, so that a start on it brings this window to the front instead
  // of opening another (platform/bookannouncer.h).
  void setupAnnouncement();
  void announceBook();
  // When a window of another start shows the book in `folder`, asks it to come to the front and
  // returns true (this window keeps its own book).
  bool bringOtherWindowForward(const QString& folder);
  platform::BookAnnouncer* announcer_ = nullptr;
  bool shownElsewhere_ = false;
};
