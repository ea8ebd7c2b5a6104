#pragma once
// The window "残高の照合": records an account's balance on a day as a paper statement or a bank
// book gives it, says whether the book reaches it, and lists the account's kept balances (those
// the import kept from statements too) with how each stands, to remove one. The file work and the
// comparison are in ledger/statementbalances.h; this window moves texts between its controls and
// those functions.
#include <QWidget>

#include "ledger/book.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class ReconcileWindow : public QWidget {
  Q_OBJECT
 public:
  // A window on `book` with `account` (two digits) chosen.
  ReconcileWindow(const ledger::Book& book, const QString& account, QWidget* parent = nullptr);

  // Fills the account picker and the list. Without the account list, tells the user and returns
  // false: the window is then not to be shown.
  bool load();
  // Lists the chosen account's kept balances, each held against the book.
  void showList();
  // "記録": keeps the balance typed for the chosen day and says whether the book reaches it.
  void cmdRecord_Click();
  // "削除": removes the kept balance chosen in the list.
  void cmdRemove_Click();

  QComboBox* cboAccount = nullptr;
  QDateEdit* dtpDate = nullptr;
  QLineEdit* txtBalance = nullptr;
  QPushButton* cmdRecord = nullptr;
  QLabel* lblResult = nullptr;     // the comparison of what was just recorded, or why it was refused
  QTreeWidget* lstBalances = nullptr;  // 日付, 明細の残高, 帳簿の残高, 差, 記録元
  QPushButton* cmdRemove = nullptr;
  QPushButton* cmdClose = nullptr;

 signals:
  // A balance was recorded or removed (the main window shows the account's disagreements).
  void changed();

 private:
  QString account() const;
  void showResult(const QString& text, bool wrong);
  ledger::Book book_;
  QString startAccount_;
};
