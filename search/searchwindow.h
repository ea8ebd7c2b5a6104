#pragma once
// The search window "検索": a text, a month range, an account, a category and an amount range;
// "検索" lists every matching line of the whole book (search/search_logic.h) with their number
// and sum; a double click or Enter on a row asks the main window to show that line; "CSV保存..."
// writes the results as CSV. Esc closes the window.
#include <QDialog>

#include "ledger/book.h"
#include "ledger/yearmonth.h"
#include "search/search_logic.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class SearchWindow : public QDialog {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit SearchWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // Fills the account and category pickers from the book, keeping the choices made.
  void fillPickers();
  // "検索": reads the controls, searches the book and shows the results. A control that holds
  // no usable value is named in a message and nothing is searched.
  void cmdSearch_Click();
  // Double click or Enter on a result row: asks to show that line in the main window.
  void openRow(int row);
  // "CSV保存...": asks for a file name, then writes the results there.
  void cmdCsv_Click();
  // Writes the shown results as CSV into `path`; tells the user when the write fails.
  bool saveCsv(const QString& path);

  // The results shown now.
  const search::SearchResult& results() const { return result_; }

  // Controls, named as their objectName.
  QLineEdit* txtText = nullptr;      // the text to find in the product
  QLineEdit* txtFrom = nullptr;      // the first month, YYYY/MM (empty: from the first)
  QLineEdit* txtTo = nullptr;        // the last month, YYYY/MM (empty: to the last)
  QComboBox* cboAccount = nullptr;   // "すべて", then 現金 and the accounts of the account list
  QComboBox* cboCategory = nullptr;  // "すべて", then the categories of the menu
  QLineEdit* txtMin = nullptr;       // the smallest amount (empty: any)
  QLineEdit* txtMax = nullptr;       // the largest amount (empty: any)
  QPushButton* cmdSearch = nullptr;  // "検索"
  QTableWidget* grdResults = nullptr;  // date, account, category, product, amount
  QLabel* lblSummary = nullptr;      // "N 件　合計 X"
  QPushButton* cmdCsv = nullptr;     // "CSV保存..."

 signals:
  // The user asked to see a line: its account, month and row of the main window's grid.
  void showLineRequested(const QString& account, const ledger::YearMonth& month, int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ledger::Book book_;
  search::SearchResult result_;
};
