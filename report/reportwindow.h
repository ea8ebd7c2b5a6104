#pragma once
// The report window "印刷": a range of months and a layout; "集計処理" builds the period report
// into Text1 (report/report_logic.h), where it can still be edited; "印刷" prints Text1, "ファイル
// 出力" writes it to the file named in Text2, "キャンセル" closes the window.
#include <QDialog>

#include "platform/windows.h"
#include "ledger/book.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class ReportWindow : public QDialog {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit ReportWindow(const ledger::Book& book, QWidget* parent = nullptr);


  // Form_Activate: fills the year and month lists once and sets the four boxes to this month.
  void activate();
  // "集計処理": builds the report into Text1.
  void Command4_Click();
  // "印刷": prints Text1 through the print dialog.
  void Command1_Click();
  // "ファイル出力": writes Text1 to the file named in Text2.
  void Command3_Click();
  // "キャンセル": closes the window.
  void Command2_Click();

  // Controls, named as their objectName.
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  QComboBox* Combo4 = nullptr;
  QRadioButton* Option1 = nullptr;
  QRadioButton* Option2 = nullptr;
  QPushButton* Command4 = nullptr;
  QLineEdit* tfont = nullptr;
  QLabel* Label5 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command3 = nullptr;
  QLineEdit* Text2 = nullptr;
  QPushButton* Command2 = nullptr;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  bool listsFilled_ = false;
  platform::ReturnTracker returns_;  // when the boxes are set back to this month
 private:
  ledger::Book book_;  // the book this window works on
};
