#pragma once
// The statement import window "明細の取り込み": a bank or card statement file (CSV or OFX) and
// the account it belongs to, a preview of every statement line (tick, date, description, out,
// in, the category it will get and where that came from, a transfer partner, 覚える, and what
// will happen to it), the columns to read when a CSV header is not recognised, and "取り込む",
// which writes the ticked lines as one action that "元に戻す" takes back. Esc closes the window.
// The work is import/import_logic.h; what the rows show is import/importview_logic.h.
#include <QDialog>
#include <functional>
#include <optional>

#include "import/import_logic.h"
#include "import/statement.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace importing {
class PreviewModel;
}

class ImportWindow : public QDialog {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit ImportWindow(const ledger::Book& book, QWidget* parent = nullptr);
  ~ImportWindow() override;

  // Chooses the account (two digits) the statement belongs to; plans the statement again.
  void selectAccount(const QString& account);
  // "参照...": asks for a statement file (the file dialog), then reads it.
  void cmdBrowse_Click();
  // "読み込む" and Enter in the path field: reads the file the field names and shows its preview.
  void cmdRead_Click();
  // "この列で読む": reads the statement again with the columns picked.
  void cmdColumns_Click();
  // The amount sign, the OFX account or the year chosen: the file is read again with it.
  void cboReadOptions_Click();
  // An account chosen in the picker: plans the statement again for it, keeping the changes made.
  void cboAccount_Click();
  // The user's changes to a preview row; each plans the lines again and shows every row's state.
  // A category chosen for a row is also given to the rows of the same product whose category
  // the user has not chosen (importing::chooseCategory).
  void setRowTicked(int row, bool ticked);
  bool setRowCategory(int row, int category);
  void setRowTransfer(int row, const std::optional<QString>& partner);
  void setRowRemember(int row, bool remember);
  // "取り込む": writes the plan into the book and says how many lines were added, skipped and
  // refused; a failure is told in a message box and writes nothing.
  void cmdImport_Click();
  // The book was changed from another window (undo, redo, a restore): plans the lines again,
  // keeping the changes made.
  void bookChanged();

  // The plan the preview shows.
  const importing::Plan& plan() const { return plan_; }

  // Asks the user for a statement file, starting in a folder (the file dialog; tests replace it).
  std::function<QString(QWidget*, const QString&)> chooseFile;

  // Controls, named as their objectName.
  QLineEdit* txtFile = nullptr;        // the statement file's path; Enter reads it
  QPushButton* cmdBrowse = nullptr;    // "参照..."
  QPushButton* cmdRead = nullptr;      // "読み込む"
  QComboBox* cboAccount = nullptr;     // 現金, then the account list
  QGroupBox* fraColumns = nullptr;     // "列の指定", shown when a CSV header is not recognised
  QLabel* lblColumns = nullptr;        // why the columns are asked for
  QComboBox* cboDateColumn = nullptr;
  QComboBox* cboDescriptionColumn = nullptr;
  QComboBox* cboOutColumn = nullptr;
  QComboBox* cboInColumn = nullptr;
  QComboBox* cboAmountColumn = nullptr;  // one signed column, as a card statement has
  QPushButton* cmdColumns = nullptr;   // "この列で読む"
  QComboBox* cboAmountSign = nullptr;  // one amount column's sign: 明細どおり / 正が支払い / 正が入金
  QComboBox* cboOfxAccount = nullptr;  // the account of an OFX file of several, shown for such a file
  QSpinBox* spnYear = nullptr;         // the year of dates written without one; its lowest value,
                                       // shown as "自動", leaves it to the reader
  QTableView* grdPreview = nullptr;    // one row per statement line
  QLabel* lblSummary = nullptr;        // the statement's format and size, and what 取り込む would do
  QLabel* lblStatus = nullptr;         // what the last 取り込む did
  QLabel* lblBalance = nullptr;        // the statement's own balance against the book's, before and after 取り込む
  QPushButton* cmdImport = nullptr;    // "取り込む"
  QPushButton* cmdClose = nullptr;     // "閉じる"

 signals:
  // 取り込む ran: lines were written into these months of `account` (none: only rules were
  // remembered, or every line was there already); the main window shows them and offers to undo
  // it, the other windows draw anew. Sent inside the import's operation, so that what the main
  // window writes on showing it (the shown month's balance) is part of the one action.
  void imported(const QString& account, const QList<ledger::YearMonth>& months);

 private:
  // Reads the file with these columns (none: as its header says) and plans it.
  void readStatement(const std::optional<statement::Columns>& columns);
  // Plans the statement read for the chosen account, carrying the changes of the plan shown.
  void replanFromBook(bool keepRemember);
  // Shows the plan: every row, the summary line and whether 取り込む can run.
  void showPlan(bool newRows);
  // Makes the rows whose state text does not fit the state column on one line tall enough for
  // it to wrap, and the others one line tall again.
  void fitRowHeights();
  // Shows a balance comparison in lblBalance ("" clears it), in red when the book does not agree.
  void showBalance(const QString& lead, const std::optional<ledger::BalanceComparison>& balance);
  // Shows the column pickers for the statement's header row, or hides them.
  void showColumnPickers(const statement::Statement& read, bool show);
  // The account the picker names (two digits).
  QString account() const;
  // Clears the preview (no statement read).
  void clearPreview();

  ledger::Book book_;
  QStringList accountNames_;  // 現金, then the account list: position = account number
  std::optional<statement::Statement> statement_;
  std::optional<statement::Columns> pickedColumns_;  // the columns the user picked for this file
  std::optional<importing::KeptLayout> keepLayout_;  // what 取り込む keeps for the statement's header
  importing::Layout usedLayout_;                     // what of a kept layout the statement was read with
  bool signFromLayout_ = false;  // cboAmountSign shows the kept layout's sign, not one the user chose
  statement::ReadOptions readOptions() const;        // the sign and OFX account chosen
  importing::Plan plan_;
  importing::PreviewModel* model_ = nullptr;
};
