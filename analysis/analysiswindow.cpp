/*
 * Builds the three-tab analysis dialog and refreshes it from the book. Each activation fills the
 * balance grid, redraws the trend graph of registered totals, and rebuilds the month's category
 * list and budget bars, using values computed by the analysis logic functions. Drawings arrive as
 * shape lists, and renderDrawing replays them onto a DrawSurface. The first failure to read the
 * data shows one message and queues a close; failed_ then stops activation, month stepping and
 * list presses. A press in List1 stores its row in Label2, and the month buttons reuse that stored
 * row to refresh the breakdown for the new month.
 */
#include "analysis/analysiswindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTabWidget>

#include "analysis/totals_logic.h"
#include "ledger/accounts.h"
#include "ledger/numbers.h"
#include "platform/drawsurface.h"
#include "platform/eventfilter.h"
#include "platform/flexgrid.h"
#include "platform/messages.h"
#include "platform/named.h"
#include "ledger/journal.h"

using platform::named;

namespace {

// A position or size in 1/1440 inch as screen pixels.
int px(int twips) { return platform::DrawSurface::toPixel(twips); }

// The fixed-pitch font of the category list: "ＭＳ ゴシック", or a Japanese fixed-pitch font
// standing in for it.
QFont listFont() {
  QFont f;
  // Families are tried in order, so the later ones apply only where the earlier ones are missing.
  // The TypeWriter hint asks for a fixed pitch when none is found, and the space-padded columns of
  // the list rows and of Label5 line up only in a fixed-pitch font.
  f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                 QStringLiteral("Noto Sans Mono CJK"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(15);
  return f;
}

// Makes the red, wrapping, top-aligned label that each tab uses for its notices; its text is set
// later, one notice per line.
QLabel* noticeLabel(const char* name, QWidget* parent) {
  auto* l = named<QLabel>(name, parent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l->setStyleSheet(QStringLiteral("color: #b00000;"));
  return l;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
  auto* b = named<QPushButton>(name, text, parent);
  // Without auto-default, a button does not become the default when it takes the focus, so Enter
  // in the dialog does not press whichever button has the focus.
  b->setAutoDefault(false);
  return b;
}

// Fills a list with rows, one item each, every row the height of a list row (240).
void setRows(QListWidget* list, const QStringList& rows, bool fixedHeight) {
  list->clear();
  for (const QString& r : rows) {
    auto* item = new QListWidgetItem(r, list);
    // List1 passes true so that each row is 240 high, the same as the bands of the bars drawn
    // beside it on Picture1. List2 passes false and keeps the natural row height.
    if (fixedHeight) item->setSizeHint(QSize(0, px(240)));
  }
}

}  // namespace

void PressList::mousePressEvent(QMouseEvent* e) {
  // The base handler runs first, so currentRow already holds the pressed row when the callback
  // reads it.
  QListWidget::mousePressEvent(e);
  if (onMouseDown) onMouseDown();
}

void PressList::focusInEvent(QFocusEvent* e) {
  const bool hadCurrent = currentIndex().isValid();
  QListWidget::focusInEvent(e);
  // If the base handler made a row current where there was none, that is undone, so currentRow
  // stays -1 until a row is actually pressed.
  if (!hadCurrent && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
}

// Shapes are replayed in order, so later shapes paint over earlier ones. Text is printed at the
// surface's current position, which is set just before each print.
void renderDrawing(platform::DrawSurface* surface, const analysis::Drawing& drawing) {
  using analysis::ShapeKind;
  for (const analysis::Shape& s : drawing) {
    switch (s.kind) {
      case ShapeKind::FilledBox: surface->box(s.x1, s.y1, s.x2, s.y2, s.colour, true); break;
      case ShapeKind::Box: surface->box(s.x1, s.y1, s.x2, s.y2, s.colour, false); break;
      case ShapeKind::Line: surface->line(s.x1, s.y1, s.x2, s.y2, s.colour); break;
      case ShapeKind::Point: surface->pset(s.x1, s.y1, s.colour); break;
      case ShapeKind::Circle: surface->circle(s.x1, s.y1, s.r, s.colour); break;
      case ShapeKind::Text:
        surface->setCurrentPosition(s.x1, s.y1);
        surface->print(s.text);
        break;
    }
  }
}

// Lays out the controls in twips converted by px, and connects the buttons and list presses to
// their handlers. Nothing is read from the book until the first activation.
AnalysisWindow::AnalysisWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("frmDisp"));
  setWindowTitle(QStringLiteral("表示"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(false);
  setFixedSize(px(10410), px(7500));

  SSTab1 = named<QTabWidget>("SSTab1", this);
  SSTab1->setGeometry(px(120), px(120), px(8760), px(7260));
  Command2 = button("Command2", QStringLiteral("閉じる"), this);
  Command2->setGeometry(px(9000), px(480), px(1200), px(450));
  connect(Command2, &QPushButton::clicked, this, &AnalysisWindow::Command2_Click);

  // Tab "合計登録": the balances and the register button.
  auto* totals = new QWidget;
  MSFlexGrid1 = new platform::FlexGrid(2, totals);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  MSFlexGrid1->setGeometry(px(120), px(120), px(3900), px(5400));
  MSFlexGrid1->setAlternatingRowColors(false);
  // Lets the row height of 1 that fillBalances gives row 0 take effect instead of being raised to
  // the header's default minimum.
  MSFlexGrid1->verticalHeader()->setMinimumSectionSize(1);
  Command1 = button("Command1", QStringLiteral("合計登録"), totals);
  Command1->setGeometry(px(4320), px(120), px(1800), px(480));
  connect(Command1, &QPushButton::clicked, this, &AnalysisWindow::Command1_Click);
  Label1 = named<QLabel>("Label1", QStringLiteral("登録された合計は推移グラフで表示されます"), totals);
  Label1->setWordWrap(true);
  Label1->setGeometry(px(4320), px(720), px(4200), px(720));
  Label7 = noticeLabel("Label7", totals);
  Label7->setGeometry(px(4320), px(1560), px(4200), px(3600));
  SSTab1->addTab(totals, QStringLiteral("合計登録"));

  // Tab "合計推移グラフ": the trend of the registered totals.
  auto* trend = new QWidget;
  zengrph = new platform::DrawSurface(7575, 4935, trend);
  zengrph->setObjectName(QStringLiteral("zengrph"));
  zengrph->move(px(120), px(120));
  QFont small = zengrph->font();
  small.setPixelSize(12);
  zengrph->setFont(small);
  Label8 = noticeLabel("Label8", trend);
  Label8->setGeometry(px(120), px(5130), px(8400), px(1500));
  SSTab1->addTab(trend, QStringLiteral("合計推移グラフ"));

  // Tab "項目別表示": the month's categories against the budget.
  auto* items = new QWidget;
  Label4 = named<QLabel>("Label4", QStringLiteral("項目名をクリックすると内訳表示"), items);
  Label4->setGeometry(px(120), px(120), px(3300), px(360));
  Command3 = button("Command3", QStringLiteral("-"), items);
  Command3->setGeometry(px(3600), px(90), px(420), px(405));
  Text1 = named<QLineEdit>("Text1", items);
  Text1->setReadOnly(true);
  Text1->setAlignment(Qt::AlignCenter);
  Text1->setGeometry(px(4050), px(90), px(1500), px(405));
  Command4 = button("Command4", QStringLiteral("+"), items);
  Command4->setGeometry(px(5580), px(90), px(420), px(405));
  connect(Command3, &QPushButton::clicked, this, &AnalysisWindow::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &AnalysisWindow::Command4_Click);

  Label5 = named<QLabel>("Label5", QStringLiteral("項目　　　予算　　　　決算"), items);
  Label5->setFont(listFont());
  Label5->setGeometry(px(150), px(570), px(3600), px(270));
  List1 = named<PressList>("List1", items);
  List1->setFont(listFont());
  List1->setUniformItemSizes(true);
  List1->setSpacing(0);
  List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List1->setGeometry(px(120), px(840), px(2775), px(4380));
  List1->onMouseDown = [this] { List1_MouseDown(); };
  Picture1 = new platform::DrawSurface(4935, 4335, items);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->move(px(2955), px(840));
  List2 = named<PressList>("List2", items);
  List2->setGeometry(px(5040), px(840), px(2850), px(4335));
  List2->onMouseDown = [this] { List2_MouseDown(); };
  // List2 lies over the right part of the bars and stays hidden until fillBreakdown shows and
  // raises it; a press on it hides it again.
  List2->hide();
  Label3 = named<QLabel>("Label3", QStringLiteral("項目番号："), items);
  Label3->setGeometry(px(120), px(5280), px(1200), px(300));
  Label2 = named<QLabel>("Label2", QString(), items);
  Label2->setGeometry(px(1320), px(5280), px(600), px(300));
  Label6 = noticeLabel("Label6", items);
  Label6->setGeometry(px(2955), px(5220), px(5600), px(1650));
  SSTab1->addTab(items, QStringLiteral("項目別表示"));
  // The window opens on the third tab, 項目別表示.
  SSTab1->setCurrentIndex(2);

  // Something dropped onto the tab control draws the trend graph again.
  SSTab1->setAcceptDrops(true);
  // Every drag that enters the tab control is accepted, whatever it carries. A drop only redraws
  // the trend graph, and the dropped data itself is never read.
  SSTab1->installEventFilter(new platform::FunctionFilter(this, [this](QObject*, QEvent* e) {
    if (e->type() == QEvent::DragEnter) {
      static_cast<QDragEnterEvent*>(e)->acceptProposedAction();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      static_cast<QDropEvent*>(e)->acceptProposedAction();
      drawTrendGraph();
      return true;
    }
    return false;
  }));
}

// The base class handles the event first. Every WindowActivate then reruns Form_Activate, so
// returning to the window rereads all three tabs from the book.
bool AnalysisWindow::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return handled;
}

void AnalysisWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The first showing counts as an activation, also where the window system reports none.
  if (!activated_) Form_Activate();
}

// Only the first failure is reported; later calls return at once. The close is queued, so it runs
// from the event loop after the current handler has returned, and callers that test failed_ after
// the call still run on an open window.
void AnalysisWindow::fail(const QString& message) {
  if (failed_) return;
  failed_ = true;
  platform::message(parentWidget() ? parentWidget() : this, message, true);
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Only stores the month. It takes effect at the next activation, which copies it into month_.
void AnalysisWindow::showMonth(std::optional<ledger::YearMonth> month) { mainMonth_ = month; }

void AnalysisWindow::Form_Activate() {
  // activating_ keeps a second activation from starting while one is still running, and nothing
  // runs once failed_ is set.
  if (failed_ || activating_) return;
  activating_ = true;
  activated_ = true;
  fillBalances();
  // Each step may call fail, so failed_ is checked between the steps, and the later steps are
  // skipped after a failure.
  if (!failed_) drawTrendGraph();
  if (!failed_) {
    // Every activation resets the shown month to the main window's month, which drops any steps
    // taken with - and +.
    month_ = mainMonth_;
    drawBudgetBars();
  }
  activating_ = false;
}

void AnalysisWindow::fillBalances() {
  // The grid is reset to two rows and its columns formatted before the read, and total_ is zeroed,
  // so a failure leaves an empty grid and a total of 0.
  MSFlexGrid1->setRows(2);
  MSFlexGrid1->setColWidthTwips(0, 1500);
  MSFlexGrid1->setColWidthTwips(1, 2000);
  MSFlexGrid1->setRowHeight(0, 1);  // body row 1, practically hidden
  MSFlexGrid1->setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  MSFlexGrid1->setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  total_ = 0;
  const analysis::Balances b = analysis::readBalances(book_, ledger::kMaxAccount);
  if (!b.failure.isEmpty()) {
    fail(b.failure);
    return;
  }
  // Each row is added at the current row count, which appends it after the rows already there.
  for (const QString& row : b.rows) MSFlexGrid1->addItem(row, MSFlexGrid1->rows());
  // total_ is set only on a successful read; Command1_Click registers this value.
  total_ = b.total;
  MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("口座名"));
  MSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("残高"));
  Label7->setText(b.notices.join(QLatin1Char('\n')));
}

void AnalysisWindow::drawTrendGraph() {
  // The graph is redrawn on a cleared surface even when the register reported a problem. Neither
  // that problem nor too many lines fails the window; both only go to Label8.
  const analysis::RegisterLines reg = analysis::readRegister(book_);
  const analysis::TrendGraph g = analysis::trendGraph(reg.lines);
  zengrph->cls();
  renderDrawing(zengrph, g.drawing);
  QStringList notices;
  if (!reg.problem.isEmpty()) notices.append(reg.problem);
  if (g.tooManyLines)
    notices.append(analysis::kRegisterTooLong + QStringLiteral("（最近の%1行を表示しています）").arg(g.dates.size()));
  Label8->setText(notices.join(QLatin1Char('\n')));
}

void AnalysisWindow::drawBudgetBars() {
  // List1 and Picture1 are cleared before the read, so a failure leaves them empty. The scale is
  // kept in scale_ so that barScale() returns the one last drawn.
  List1->clear();
  Picture1->cls();
  const analysis::BudgetView view = analysis::readBudgetView(book_, month_, ledger::kMaxAccount);
  if (!view.failure.isEmpty()) {
    fail(view.failure);
    return;
  }
  Text1->setText(analysis::monthCaption(month_));
  scale_ = analysis::barScale(view);
  renderDrawing(Picture1, analysis::budgetBars(view, scale_));
  // Rebuilding List1 drops its current row, but Label2 keeps the row pressed last.
  setRows(List1, analysis::categoryRows(view), true);
  QStringList notices;
  if (!scale_.notice.isEmpty()) notices.append(scale_.notice);
  notices += view.notices;
  Label6->setText(notices.join(QLatin1Char('\n')));
  Label6->setToolTip(Label6->text());  // the whole text, also where the label cuts it
}

void AnalysisWindow::fillBreakdown(int category) {
  // List2 is shown and raised before the read, so it stays visible, though empty, when the read
  // fails.
  List2->clear();
  List2->show();
  List2->raise();
  const analysis::Breakdown b = analysis::breakdownRows(book_, month_, category, ledger::kMaxAccount);
  if (!b.failure.isEmpty()) {
    fail(b.failure);
    return;
  }
  setRows(List2, b.rows, false);
}

void AnalysisWindow::List1_MouseDown() {
  if (failed_) return;
  // currentRow counts from 0 and is -1 when no row is current. The category is that number plus 1,
  // so row 0 asks for category 1. A press with no current row asks for category 0, and a press on
  // the total row asks for category 15; breakdownRows lists nothing for either.
  Label2->setText(QString::number(List1->currentRow()));
  fillBreakdown(int(ledger::numberReading(Label2->text())) + 1);
}

void AnalysisWindow::List2_MouseDown() { List2->hide(); }

void AnalysisWindow::Command1_Click() {
  // The Operation object lives for the whole handler while registerTotal registers total_ from the
  // last activation. On an error the message is shown and the window stays open.
  ledger::Operation op(book_, QStringLiteral("合計登録"));
  const analysis::Registration r = analysis::registerTotal(book_, total_);
  if (!r.error.isEmpty()) {
    platform::message(this, r.error, true);
    return;
  }
  close();
}

void AnalysisWindow::Command2_Click() { close(); }

void AnalysisWindow::Command3_Click() {
  if (failed_) return;
  // With no month there is nothing to step, but the bars are still redrawn.
  if (month_) month_ = month_->previous();
  drawBudgetBars();
  // The breakdown is refreshed for the row stored in Label2, so the same category is shown for the
  // new month. This also shows List2 again if a press had hidden it.
  if (!failed_) fillBreakdown(int(ledger::numberReading(Label2->text())) + 1);
}

void AnalysisWindow::Command4_Click() {
  if (failed_) return;
  // The same as Command3_Click, one month forward.
  if (month_) month_ = month_->next();
  drawBudgetBars();
  if (!failed_) fillBreakdown(int(ledger::numberReading(Label2->text())) + 1);
}
