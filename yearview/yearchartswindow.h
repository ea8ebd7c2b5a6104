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
class QBarCategoryAxis;
class QLineSeries;
class QPieSeries;
class QStackedBarSeries;
class QValueAxis;

class YearChartsWindow : public QDialog {
  Q_OBJECT
 public:
  // A window that shows nothing until showMonth.
  explicit YearChartsWindow(const ledger::Book& book, QWidget* parent = nullptr);
  // Opens on the twelve months ending with `month` (empty: this month), as showMonth would. The
  // book's months are read on a second thread while this builds the window and its first chart,
  // so that the opening takes about the longer of the two instead of their sum.
  YearChartsWindow(const ledger::Book& book, std::optional<ledger::YearMonth> month, QWidget* parent = nullptr);

  // The last of the twelve months shown: the month the main window shows, handed over when the
  // window opens and when it is asked for again. Empty (no month in the main window's fields)
  // shows the twelve months ending with this month. Reads the book and draws.
  void showMonth(std::optional<ledger::YearMonth> month);
  // The book may have changed (the main window says so after every action and every move of
  // its date): when something was written or removed since the charts were read (an entry, an
  // undo, an import…), they are read and drawn again once the handler that changed the book has
  // finished; otherwise nothing is done.
  void bookChanged();
  // Reads the book and draws the chart of the tab shown; the other tabs are drawn when they are
  // first shown.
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
  // The chart views of the three tabs; the second and third are made when their tab is first
  // shown (null before).
  QChartView* chartSpending = nullptr;
  QChartView* chartCategories = nullptr;
  QChartView* chartBalances = nullptr;
  QLabel* lblLines = nullptr;
  QListWidget* lstLines = nullptr;
  QLabel* lblNotice = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdClose = nullptr;

 private:
  // The window's controls and the first tab's chart view.
  void build();
  // Shows `charts`, the reading of the book at change count `readAt` (ledger::changeCount).
  void present(yearview::YearCharts charts, quint64 readAt);
  void fillYears();
  // The first chart's series and axes, empty (drawSpending gives them the numbers).
  void makeSpendingChart();
  // The first chart's bar sets, one per category given, each holding `months` zeros, with their
  // legend entries; made again only when the categories or their names change.
  void makeBarSets(const QList<yearview::BarSet>& categories, int months);
  // The position of the category's bar set in charts_.spending.bars, -1 without one.
  int barIndexOf(int category) const;
  // The chart view of tab `tab` (0 to 2), made when first asked for.
  QChartView* chartView(int tab);
  // Brings the chart of tab `tab` up to the numbers read, when it does not show them yet.
  void drawTab(int tab);
  void drawSpending();
  void drawCategories();
  void drawBalances();
  void showLines(const QString& heading, const QList<ledger::YearMonth>& months, int category);
  // Shows the hovered part's text as the tooltip over the chart view (empty: hides it).
  void showTip(QChartView* over, const QString& text);

  ledger::Book book_;
  ledger::YearMonth last_;
  yearview::YearCharts charts_;
  QWidget* pages_[3] = {};  // the tabs' pages, each holding its chart view once made
  bool read_ = false;      // charts_ holds a reading of the book
  quint64 readAt_ = 0;     // the book's change count (ledger::changeCount) when it was read
  bool drawn_[3] = {};     // whether each tab's chart shows charts_
  bool redrawPending_ = false;
  QString tip_;  // the text of the part under the mouse, shown as the tooltip

  // The charts' objects, made when each chart is first drawn and then given the new numbers:
  // a series is made anew only when its categories or accounts change.
  QStackedBarSeries* bars_ = nullptr;
  QList<std::pair<int, QString>> barKeys_;  // category and name of each bar set
  QLineSeries* incomeLine_ = nullptr;
  QLineSeries* netLine_ = nullptr;
  QBarCategoryAxis* spendingMonths_ = nullptr;
  QValueAxis* spendingAmounts_ = nullptr;
  QPieSeries* pie_ = nullptr;
  QList<int> sliceKeys_;  // category of each slice shown
  QList<QLineSeries*> balanceLines_;  // each account's, then the total's
  QStringList balanceKeys_;           // their names
  QBarCategoryAxis* balanceMonths_ = nullptr;
  QValueAxis* balanceAmounts_ = nullptr;
};
