#pragma once
// The recurring-entries window "毎月の一括処理": composes and removes lines of the recurring
// list "ikaktu.txt", and runs the list into one month's ledger files. The file work is in
// recurring_logic.h; this window moves texts between its controls and those functions.
#include <QWidget>
#include "ledger/book.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class RecurringWindow : public QWidget {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit RecurringWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // Fills the pickers and the list from the data files. Without the category menu or the
  // account list (or with a menu line lacking its ","), tells the user and returns false: the
  // window is then not to be shown.
  bool load();

  // reloadList: reloads List1 from "ikaktu.txt".
  void reloadList();
  // Shows or hides the partner picker for the chosen category.
  void Combo2_Click();
  // "追加": appends the composed entry to the list.
  void Command2_Click();
  // "削除": removes the selected list line.
  void removeSelectedClicked();
  // "処理実行": writes the entries due in the chosen month and reports each in List2.
  void Command1_Click();

  // The list position a picker's text names: the chosen item, or the first item with exactly
  // that text when the user typed it; -1 when the text names no item.
  static int pickerPosition(const QComboBox* box);

  // Controls, named as their objectName.
  QGroupBox* Frame1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QLineEdit* Text1 = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* combo3 = nullptr;
  QLabel* Label10 = nullptr;
  QComboBox* Combo7 = nullptr;
  QLineEdit* Text2 = nullptr;
  QComboBox* Combo4 = nullptr;
  QComboBox* Combo6 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* sakujo = nullptr;
  QGroupBox* Frame2 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo5 = nullptr;
  QPushButton* Command1 = nullptr;
  QLabel* Label9 = nullptr;
  QListWidget* List1 = nullptr;
  QListWidget* List2 = nullptr;
  QPushButton* Command3 = nullptr;

 signals:
  // A run has finished writing: the main window shows its account again.
  void monthRun();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QStringList listLines() const;
 private:
  ledger::Book book_;  // the book this window works on
};
