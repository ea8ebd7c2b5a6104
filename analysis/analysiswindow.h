#pragma once
// The analysis window "表示": the balances of all accounts with the button that registers their
// total, the trend graph of the registered totals, and one month's spending per category against
// the budget with bars and a breakdown. The numbers, texts and drawings come from
// budgetview_logic.h and totals_logic.h; this window only shows them.
#include <QDialog>
#include <QListWidget>
#include <functional>

#include "analysis/budgetview_logic.h"
#include "analysis/drawing_logic.h"
#include "ledger/book.h"
#include "ledger/yearmonth.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class DrawSurface;
class FlexGrid;
}  // namespace platform

// A list box that reports a mouse press after it has made the pressed row current.
class PressList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::function<void()> onMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  // Taking the focus does not make a row current: a list just rebuilt has no current row until
  // one is pressed.
  void focusInEvent(QFocusEvent* e) override;
};

// Draws a drawing onto a surface, shape by shape in order.
void renderDrawing(platform::DrawSurface* surface, const analysis::Drawing& drawing);

class AnalysisWindow : public QDialog {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit AnalysisWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // The month the main window shows, handed over when the window opens and whenever the main
  // window asks for it again; every activation goes back to it. Empty (a month field that does
  // not hold a month) shows the budgets with nothing spent.
  void showMonth(std::optional<ledger::YearMonth> month);

  // Activation: fills the balances grid, draws the trend graph and shows the month handed over
  // by the main window.
  void Form_Activate();
  // drawBudgetBars: rebuilds List1, Text1 and the bars of Picture1 for the month shown.
  void drawBudgetBars();
  // fillBreakdown: fills and shows List2 with the lines of a category of the month shown.
  void fillBreakdown(int category);
  // drawTrendGraph: draws the trend of the registered totals on zengrph.
  void drawTrendGraph();
  // Fills the balances grid and keeps the balance total.
  void fillBalances();

  // Mouse press on List1: remembers the row in Label2 and shows its breakdown.
  void List1_MouseDown();
  // Mouse press on List2: hides it.
  void List2_MouseDown();
  // "合計登録": registers the balance total and closes the window.
  void Command1_Click();
  // "閉じる".
  void Command2_Click();
  // "-" and "+": one month back or forward.
  void Command3_Click();
  void Command4_Click();

  // The month shown (YYMM).
  std::optional<ledger::YearMonth> month() const { return month_; }
  // The balance total of the last activation.
  double balanceTotal() const { return total_; }
  // The scale of the bars last drawn.
  const analysis::BarScale& barScale() const { return scale_; }
  // Whether the window could not be shown and is closing.
  bool failed() const { return failed_; }

  // Controls, named as their objectName.
  QTabWidget* SSTab1 = nullptr;
  QPushButton* Command2 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QPushButton* Command1 = nullptr;
  QLabel* Label1 = nullptr;
  platform::DrawSurface* zengrph = nullptr;
  PressList* List1 = nullptr;
  platform::DrawSurface* Picture1 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton* Command3 = nullptr;
  QPushButton* Command4 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label2 = nullptr;
  PressList* List2 = nullptr;
  // Notices: unreadable balance files (合計登録), an unreadable or too long register
  // (合計推移グラフ), bars without a budget scale and month files counted in part (項目別表示).
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label6 = nullptr;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Shows why the window cannot be shown, then closes this window only.
  void fail(const QString& message);

  std::optional<ledger::YearMonth> month_;  // the month shown
  double total_ = 0;
  analysis::BarScale scale_;
  bool activated_ = false;
  bool failed_ = false;
  bool activating_ = false;
 private:
  ledger::Book book_;  // the book this window works on
  std::optional<ledger::YearMonth> mainMonth_;  // the month handed over by the main window
};
