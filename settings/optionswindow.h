#pragma once
// The settings window "ｵﾌﾟｼｮﾝ": edits the account list, the category menu and the budget as
// plain text, one tab each, and saves each with its "登録" button. The checks and the file work
// are in settings_logic.h; this window only moves texts between its controls and those functions.
#include <QDialog>
#include <QStringList>
#include "ledger/book.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class OptionsWindow : public QDialog {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit OptionsWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // Save the account list, the category menu and the budget (the three "登録" buttons).
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();

  // Whether the boxes have been loaded (at the first showing after the window was opened).
  bool loaded() const { return loaded_; }
  // Reads the boxes again from the files (after an undo or redo from the main window).
  void reloadBoxes() { loadBoxes(); }

  // Controls, named as their objectName.
  QTabWidget* SSTab1 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QPushButton* Command1 = nullptr;
  QLabel* Label1 = nullptr;
  QPlainTextEdit* Text2 = nullptr;
  QPushButton* Command2 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QListWidget* List1 = nullptr;
  QPlainTextEdit* Text3 = nullptr;
  QPushButton* Command3 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* cmdOK = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Fills the three tabs from the data files.
  void loadBoxes();

  bool loaded_ = false;
  bool menuComplete_ = false;  // the category names in List1 are the whole menu
 private:
  ledger::Book book_;  // the book this window works on
};
