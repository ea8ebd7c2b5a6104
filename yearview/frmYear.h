#pragma once
// The window "年間グラフ": twelve months of the book at a glance in three charts (spending per
// month stacked by category with income and net, the months' spending by category as a donut,
// each account's balance at each month's end). The numbers and series come from
// yearview_logic.h; this window only draws them with Qt Charts.
#include <QDialog>
#include <optional>

#include "ledger/book.h"
#include "ledger/yearmonth.h"
#include "yearview/yearview_logic.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QChartView;

class frmYear : public QDialog {
  Q_OBJECT
 public:
  explicit frmYear(const ledger::Book& book, QWidget* parent = nullptr);

  // The last of the twelve months shown: the month the main window shows, handed over when the
  // window opens and when it is asked for again. Empty (no month in the main window's fields)
  // shows the twelve months ending with this month.
  void showMonth(std::optional<ledger::YearMonth> month);
  // The book changed (an entry, an undo, a recurring run…): the charts are drawn again once the
  // handler that changed it has finished.
  void bookChanged();
  // Reads the book and draws the three charts.
  void redraw();

  // "<" and ">": one month back or forward. Picking a year in cboYear shows its January to
  // December.
  void cmdPrev_Click();
  void cmdNext_Click();
  void cboYear_Activated(int index);
  // "画像の保存...": asks for a file name and writes the shown chart.
  void cmdSave_Click();
  // Writes the chart of the current tab as PNG, SVG or PDF by the name's ending; empty when
  // written, else the message for the user.
  QString saveImage(const QString& fileName);

  // A click on a bar segment (bar set, month) or on a slice: lists the lines of that category in
  // that month, or in the twelve months.
  void barClicked(int barIndex, int monthIndex);
  void sliceClicked(int sliceIndex);

  const yearview::YearCharts& charts() const { return charts_; }
  ledger::YearMonth lastMonth() const { return last_; }

  // Controls, named as their objectName.
  QLabel* lblRange = nullptr;
  QPushButton* cmdPrev = nullptr;
  QPushButton* cmdNext = nullptr;
  QComboBox* cboYear = nullptr;
  QTabWidget* tabCharts = nullptr;
  QChartView* chartSpending = nullptr;
  QChartView* chartCategories = nullptr;
  QChartView* chartBalances = nullptr;
  QLabel* lblLines = nullptr;
  QListWidget* lstLines = nullptr;
  QLabel* lblNotice = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdClose = nullptr;

 private:
  void fillYears();
  void drawSpending();
  void drawCategories();
  void drawBalances();
  void showLines(const QString& heading, const QList<ledger::YearMonth>& months, int category);

  ledger::Book book_;
  ledger::YearMonth last_;
  yearview::YearCharts charts_;
  bool redrawPending_ = false;
};
