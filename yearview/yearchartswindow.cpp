#include "yearview/yearchartswindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QThreadPool>
#include <cmath>
#include <future>

#include "ledger/datastore.h"
#include "platform/eventfilter.h"
#include "platform/messages.h"
#include "platform/named.h"
#include "platform/pdftext.h"

using platform::named;

namespace {

QColor colourOf(unsigned rgb) { return QColor::fromRgb(QRgb(0xff000000u | rgb)); }

// The charts' font: the application's, with Noto Sans CJK JP behind it for the Japanese texts
// where the system's own font has none. Drawn without shaping, so that a PDF of a chart names
// every glyph it draws (platform/pdftext.h).
QFont chartFont(int pointSize) {
  static const bool noto = QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"));
  QFont f = QApplication::font();
  QStringList families{f.family()};
  if (noto) families.append(QStringLiteral("Noto Sans CJK JP"));
  f.setFamilies(families);
  f.setPointSize(pointSize);
  return platform::noShaping(f);
}

// The view's chart with the window's fonts, no animation and the legend beside the plot.
void setUpChart(QChartView* view) {
  QChart* chart = view->chart();
  chart->setTitleFont(chartFont(11));
  chart->legend()->setFont(chartFont(8));
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  chart->setLocalizeNumbers(true);
}

// The axes' fonts are set before they go into a chart, so that the chart's theme leaves them as
// they are: their titles are empty, but the theme would set and lay out its own title font.
QBarCategoryAxis* monthAxis() {
  auto* axis = new QBarCategoryAxis;
  axis->setLabelsFont(chartFont(8));
  axis->setTitleFont(chartFont(8));
  axis->setLabelsAngle(-90);
  return axis;
}

// Amounts with thousands separators and the yen after them ("300,000円"), upright; the chart
// formats them by its Japanese locale (setUpChart).
QValueAxis* amountAxis() {
  auto* axis = new QValueAxis;
  axis->setLabelFormat(QStringLiteral("%.0f円"));
  axis->setLabelsFont(chartFont(8));
  axis->setTitleFont(chartFont(8));
  return axis;
}

// An empty line series drawn in the colour, width and style given, with its points marked.
QLineSeries* lineOf(const QString& name, unsigned colour, qreal width, Qt::PenStyle style = Qt::SolidLine) {
  auto* line = new QLineSeries;
  line->setName(name);
  QPen pen(colourOf(colour));
  pen.setWidthF(width);
  pen.setStyle(style);
  line->setPen(pen);
  line->setPointsVisible(true);
  return line;
}

// The line's points: the values over the month categories (x = 0, 1, … the month's position).
void setPoints(QLineSeries* line, const QList<double>& values) {
  QList<QPointF> points;
  points.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) points.append(QPointF(i, values[i]));
  if (line->points() != points) line->replace(points);
}

// The set's values made `values`: in place when the number of months is the same.
void setValues(QBarSet* set, const QList<double>& values) {
  if (set->count() != values.size()) {
    set->remove(0, set->count());
    set->append(values);
    return;
  }
  for (int m = 0; m < values.size(); ++m)
    if (set->at(m) != values[m]) set->replace(m, values[m]);
}

void setMonths(QBarCategoryAxis* axis, const QStringList& labels) {
  if (axis->categories() != labels) axis->setCategories(labels);
}

// The amount axis over every value drawn (the stacked bars' tops and bottoms and the lines),
// 0 included, in nice numbers; a year of zeros gets a small range around 0.
void niceRange(QValueAxis* axis, double low, double high) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  if (low == high) high = low + 1000;
  axis->setRange(low, high);
  axis->applyNiceNumbers();
}

void widen(double& low, double& high, const QList<double>& values) {
  for (double v : values) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
}

}  // namespace

YearChartsWindow::YearChartsWindow(const ledger::Book& book, QWidget* parent)
    : QDialog(parent), book_(book), last_(ledger::YearMonth::thisMonth()) {
  build();
}

YearChartsWindow::YearChartsWindow(const ledger::Book& book, std::optional<ledger::YearMonth> month, QWidget* parent)
    : QDialog(parent), book_(book), last_(month.value_or(ledger::YearMonth::thisMonth())) {
  // The category names first: the first chart's bar sets and their legend entries, the costliest
  // part of the chart, are made from them while the months are read.
  const std::optional<QStringList> names = report::reportCategoryNames(book_, nullptr);
  const quint64 readAt = ledger::changeCount(book_);
  // From here until the reading is taken this thread does not touch the book: the reading uses
  // the book's state (its folder listing) on its own.
  auto reading = std::make_shared<std::packaged_task<yearview::YearCharts()>>(
      [book = book_, last = last_] { return yearview::buildYearCharts(book, last); });
  std::future<yearview::YearCharts> charts = reading->get_future();
  const bool aside = QThreadPool::globalInstance()->tryStart([reading] { (*reading)(); });
  build();
  makeSpendingChart();
  if (names) makeBarSets(yearview::spendingCategories(*names), int(yearview::yearEndingWith(last_).size()));
  if (!aside) (*reading)();  // no thread free: read here
  present(charts.get(), readAt);
}

void YearChartsWindow::build() {
  setWindowTitle(QStringLiteral("年間グラフ"));
  setObjectName(QStringLiteral("frmYear"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  cmdPrev = named<QPushButton>("cmdPrev", QStringLiteral("<"), this);
  cmdNext = named<QPushButton>("cmdNext", QStringLiteral(">"), this);
  cmdPrev->setToolTip(QStringLiteral("1か月前へ"));
  cmdNext->setToolTip(QStringLiteral("1か月後へ"));
  cboYear = named<QComboBox>("cboYear", this);
  cboYear->setToolTip(QStringLiteral("その年の1月から12月を表示"));
  lblRange = named<QLabel>("lblRange", this);
  top->addWidget(cmdPrev);
  top->addWidget(lblRange);
  top->addWidget(cmdNext);
  top->addSpacing(16);
  top->addWidget(new QLabel(QStringLiteral("年:"), this));
  top->addWidget(cboYear);
  top->addStretch(1);
  cmdSave = named<QPushButton>("cmdSave", QStringLiteral("画像の保存..."), this);
  cmdClose = named<QPushButton>("cmdClose", QStringLiteral("閉じる"), this);
  top->addWidget(cmdSave);
  top->addWidget(cmdClose);
  outer->addLayout(top);

  tabCharts = named<QTabWidget>("tabCharts", this);
  // Each tab is a page that gets its chart view when the tab is first shown.
  const QString tabNames[3] = {QStringLiteral("月別の収支"), QStringLiteral("項目別の支出"), QStringLiteral("口座の残高")};
  for (int tab = 0; tab < 3; ++tab) {
    pages_[tab] = new QWidget(tabCharts);
    auto* layout = new QVBoxLayout(pages_[tab]);
    layout->setContentsMargins(0, 0, 0, 0);
    tabCharts->addTab(pages_[tab], tabNames[tab]);
  }
  chartView(0);
  outer->addWidget(tabCharts, 1);

  lblLines = named<QLabel>("lblLines", this);
  lblLines->setText(QStringLiteral("棒か円の部分をクリックすると、その項目の明細が出ます"));
  lstLines = named<QListWidget>("lstLines", this);
  lstLines->setMaximumHeight(140);
  lblNotice = named<QLabel>("lblNotice", this);
  lblNotice->setWordWrap(true);
  // The notice's colour by the palette: a style sheet would give the label a style of its own.
  QPalette notice = lblNotice->palette();
  notice.setColor(QPalette::WindowText, QColor(0xD5, 0x5E, 0x00));
  lblNotice->setPalette(notice);
  outer->addWidget(lblLines);
  outer->addWidget(lstLines);
  outer->addWidget(lblNotice);

  connect(cmdPrev, &QPushButton::clicked, this, &YearChartsWindow::cmdPrev_Click);
  connect(cmdNext, &QPushButton::clicked, this, &YearChartsWindow::cmdNext_Click);
  connect(cboYear, &QComboBox::activated, this, &YearChartsWindow::cboYear_Activated);
  connect(cmdSave, &QPushButton::clicked, this, &YearChartsWindow::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  connect(tabCharts, &QTabWidget::currentChanged, this, &YearChartsWindow::drawTab);
  resize(860, 760);
}

void YearChartsWindow::showMonth(std::optional<ledger::YearMonth> month) {
  last_ = month.value_or(ledger::YearMonth::thisMonth());
  redraw();
}

void YearChartsWindow::bookChanged() {
  // A move of the main window's date writes nothing: the same numbers would be read again.
  if (!read_ || redrawPending_ || ledger::changeCount(book_) == readAt_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

void YearChartsWindow::fillYears() {
  const QSignalBlocker block(cboYear);
  cboYear->clear();
  const int newest = std::max(ledger::YearMonth::thisMonth().year(), last_.year());
  for (int y = newest; y >= std::max(1990, std::min(last_.year(), newest - 10)); --y) cboYear->addItem(QString::number(y), y);
  cboYear->setCurrentIndex(cboYear->findData(last_.year()));
}

void YearChartsWindow::redraw() {
  const quint64 readAt = ledger::changeCount(book_);
  present(yearview::buildYearCharts(book_, last_), readAt);
}

void YearChartsWindow::present(yearview::YearCharts charts, quint64 readAt) {
  readAt_ = readAt;
  charts_ = std::move(charts);
  read_ = true;
  lblRange->setText(charts_.title);
  fillYears();
  lstLines->clear();
  const QStringList notices = charts_.notices();
  lblNotice->setText(notices.join(QLatin1Char('\n')));
  lblNotice->setVisible(!notices.isEmpty());
  std::fill(std::begin(drawn_), std::end(drawn_), false);
  drawTab(tabCharts->currentIndex());
}

void YearChartsWindow::showTip(QChartView* over, const QString& text) {
  tip_ = text;
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(QCursor::pos(), text, over);
}

QChartView* YearChartsWindow::chartView(int tab) {
  QChartView*& view = tab == 0 ? chartSpending : tab == 1 ? chartCategories : chartBalances;
  if (view) return view;
  static const char* const names[3] = {"chartSpending", "chartCategories", "chartBalances"};
  view = named<QChartView>(names[tab], pages_[tab]);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(520, 360);
  setUpChart(view);
  if (tab == 1) view->chart()->legend()->setVisible(false);  // each slice carries its own label
  // The chart's scene answers the view's tooltip request (when the mouse rests) by hiding any
  // tooltip, its items having none of their own: it would take away the hovered segment's text
  // a moment after it shows. The request shows that text instead.
  view->viewport()->installEventFilter(new platform::FunctionFilter(view, [this, view](QObject*, QEvent* e) {
    if (e->type() != QEvent::ToolTip) return false;
    if (!tip_.isEmpty()) QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip_, view);
    return true;
  }));
  pages_[tab]->layout()->addWidget(view);
  return view;
}

void YearChartsWindow::drawTab(int tab) {
  if (!read_ || tab < 0 || tab >= 3 || drawn_[tab]) return;
  drawn_[tab] = true;
  chartView(tab);
  if (tab == 0) drawSpending();
  else if (tab == 1) drawCategories();
  else drawBalances();
}

void YearChartsWindow::makeSpendingChart() {
  if (bars_) return;
  QChart* chart = chartView(0)->chart();
  // Made empty, put into the chart and onto the axes, then filled: cheaper for Qt Charts than
  // adding series that already hold their values.
  bars_ = new QStackedBarSeries;
  incomeLine_ = lineOf(QStringLiteral("収入"), yearview::kIncomeColour, 2.5);
  netLine_ = lineOf(QStringLiteral("収支"), yearview::kNetColour, 2.0, Qt::DashLine);
  chart->addSeries(bars_);
  chart->addSeries(incomeLine_);
  chart->addSeries(netLine_);
  spendingMonths_ = monthAxis();
  spendingAmounts_ = amountAxis();
  chart->addAxis(spendingMonths_, Qt::AlignBottom);
  chart->addAxis(spendingAmounts_, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(spendingMonths_);
    s->attachAxis(spendingAmounts_);
  }
  for (auto [line, which] : {std::pair{incomeLine_, 0}, std::pair{netLine_, 1}})
    connect(line, &QLineSeries::hovered, this, [this, which](const QPointF& p, bool on) {
      const yearview::LineSeries& s = which == 0 ? charts_.spending.income : charts_.spending.net;
      showTip(chartSpending, on ? yearview::lineTip(s, charts_.spending.monthLabels, int(std::lround(p.x()))) : QString());
    });
}

void YearChartsWindow::drawSpending() {
  const yearview::SpendingChart& c = charts_.spending;
  QChart* chart = chartSpending->chart();
  chart->setTitle(QStringLiteral("月別の支出（項目別）と収入・収支 %1").arg(charts_.title));
  makeSpendingChart();
  setMonths(spendingMonths_, c.monthLabels);

  // Every spending category keeps its set; one without amounts in these months is all zero and
  // left out of the legend.
  makeBarSets(charts_.ok() ? yearview::spendingCategories(charts_.sums.names) : QList<yearview::BarSet>(),
              int(c.monthLabels.size()));
  const QList<QBarSet*> sets = bars_->barSets();
  const QList<QLegendMarker*> markers = chart->legend()->markers(bars_);
  bool legendChanged = false;
  for (int s = 0; s < sets.size(); ++s) {
    const int b = barIndexOf(barKeys_[s].first);
    setValues(sets[s], b >= 0 ? c.bars[b].values : QList<double>(c.monthLabels.size(), 0.0));
    // Set each time: a marker of a window not yet shown reads as hidden whatever it was told.
    if (s < markers.size()) {
      legendChanged = legendChanged || markers[s]->isVisible() != (b >= 0);
      markers[s]->setVisible(b >= 0);
    }
  }
  // The legend lays out only the entries shown, and does not do it again when one is shown or
  // hidden: an entry shown afresh would keep the empty name and the place it had while hidden.
  if (legendChanged) chart->legend()->layout()->invalidate();
  setPoints(incomeLine_, c.income.values);
  setPoints(netLine_, c.net.values);

  double low = 0, high = 0;
  for (int m = 0; m < c.monthLabels.size(); ++m) {
    double up = 0, down = 0;  // stacked: positive amounts upwards, negative ones downwards
    for (const yearview::BarSet& b : c.bars) (b.values.value(m) >= 0 ? up : down) += b.values.value(m);
    widen(low, high, {up, down});
  }
  widen(low, high, c.income.values);
  widen(low, high, c.net.values);
  niceRange(spendingAmounts_, low, high);
}

void YearChartsWindow::makeBarSets(const QList<yearview::BarSet>& categories, int months) {
  QList<std::pair<int, QString>> keys;
  for (const yearview::BarSet& b : categories) keys.append({b.category, b.name});
  if (keys == barKeys_) return;
  bars_->clear();
  QList<QBarSet*> sets;
  for (const yearview::BarSet& b : categories) {
    auto* set = new QBarSet(b.name);
    // A zero for each month: the numbers then replace values in place, and a category without
    // amounts needs nothing more.
    set->append(QList<qreal>(months, 0.0));
    set->setColor(colourOf(b.colour));
    set->setBorderColor(colourOf(b.colour).darker(130));
    const int category = b.category;
    connect(set, &QBarSet::hovered, this, [this, category](bool on, int month) {
      const int index = barIndexOf(category);
      showTip(chartSpending, on && index >= 0 ? yearview::barTip(charts_.spending, index, month) : QString());
    });
    connect(set, &QBarSet::clicked, this, [this, category](int month) { barClicked(barIndexOf(category), month); });
    sets.append(set);
  }
  bars_->append(sets);
  barKeys_ = keys;
}

int YearChartsWindow::barIndexOf(int category) const {
  const QList<yearview::BarSet>& bars = charts_.spending.bars;
  for (int b = 0; b < bars.size(); ++b)
    if (bars[b].category == category) return b;
  return -1;
}

void YearChartsWindow::drawCategories() {
  const yearview::DonutChart& c = charts_.donut;
  QChart* chart = chartCategories->chart();
  chart->setTitle(QStringLiteral("項目別の支出 %1　合計 %2").arg(charts_.title, yearview::yenText(c.total)));
  if (!pie_) {
    pie_ = new QPieSeries;
    pie_->setHoleSize(0.42);
    pie_->setPieSize(0.62);
    connect(pie_, &QPieSeries::hovered, this, [this](QPieSlice* slice, bool on) {
      const int s = int(pie_->slices().indexOf(slice));
      slice->setExploded(on);
      showTip(chartCategories, on && s >= 0 && s < charts_.donut.slices.size() ? yearview::sliceTip(charts_.donut.slices[s]) : QString());
    });
    connect(pie_, &QPieSeries::clicked, this, [this](QPieSlice* slice) { sliceClicked(int(pie_->slices().indexOf(slice))); });
    chart->addSeries(pie_);
  }
  QList<int> keys;
  for (const yearview::Slice& s : c.slices) keys.append(s.category);
  if (keys != sliceKeys_) {
    pie_->clear();
    QList<QPieSlice*> slices;
    for (const yearview::Slice& s : c.slices) {
      auto* slice = new QPieSlice(s.label, s.amount);
      slice->setColor(colourOf(s.colour));
      slice->setLabelVisible(true);
      slice->setLabelFont(chartFont(8));
      slice->setLabelPosition(QPieSlice::LabelOutside);
      slices.append(slice);
    }
    pie_->append(slices);
    sliceKeys_ = keys;
  } else {
    const QList<QPieSlice*> slices = pie_->slices();
    for (int s = 0; s < slices.size(); ++s) {
      if (slices[s]->value() != c.slices[s].amount) slices[s]->setValue(c.slices[s].amount);
      if (slices[s]->label() != c.slices[s].label) slices[s]->setLabel(c.slices[s].label);
    }
  }
}

void YearChartsWindow::drawBalances() {
  const yearview::BalanceChart& c = charts_.balance;
  QChart* chart = chartBalances->chart();
  chart->setTitle(QStringLiteral("口座ごとの月末残高 %1").arg(charts_.title));
  if (!balanceMonths_) {
    balanceMonths_ = monthAxis();
    balanceAmounts_ = amountAxis();
    chart->addAxis(balanceMonths_, Qt::AlignBottom);
    chart->addAxis(balanceAmounts_, Qt::AlignLeft);
  }
  setMonths(balanceMonths_, c.monthLabels);
  QStringList keys;
  for (const yearview::LineSeries& a : c.accounts) keys.append(a.name);
  keys.append(c.total.name);
  if (keys != balanceKeys_) {
    for (QLineSeries* line : balanceLines_) {
      chart->removeSeries(line);
      delete line;
    }
    balanceLines_.clear();
    for (int n = 0; n <= c.accounts.size(); ++n) {
      const bool total = n == c.accounts.size();
      const yearview::LineSeries& s = total ? c.total : c.accounts[n];
      QLineSeries* line = lineOf(s.name, s.colour, total ? 2.2 : 1.8);
      if (total) {
        // Dashes and gaps of one length without points, drawn over the accounts' lines: where
        // one account holds all the money its line lies under the total's and shows in every
        // gap, its points at each month's end.
        QPen pen = line->pen();
        pen.setDashPattern({4.0, 4.0});
        line->setPen(pen);
        line->setPointsVisible(false);
      }
      chart->addSeries(line);
      line->attachAxis(balanceMonths_);
      line->attachAxis(balanceAmounts_);
      // The series by its position: the numbers behind it are read anew on each redraw.
      connect(line, &QLineSeries::hovered, this, [this, n](const QPointF& p, bool on) {
        const yearview::BalanceChart& b = charts_.balance;
        const yearview::LineSeries& s = n < b.accounts.size() ? b.accounts[n] : b.total;
        showTip(chartBalances, on ? yearview::lineTip(s, b.monthLabels, int(std::lround(p.x()))) : QString());
      });
      balanceLines_.append(line);
    }
    balanceKeys_ = keys;
  }
  for (int n = 0; n < balanceLines_.size(); ++n)
    setPoints(balanceLines_[n], n < c.accounts.size() ? c.accounts[n].values : c.total.values);
  double low = 0, high = 0;
  for (const yearview::LineSeries& a : c.accounts) widen(low, high, a.values);
  widen(low, high, c.total.values);
  niceRange(balanceAmounts_, low, high);
}

void YearChartsWindow::cmdPrev_Click() {
  if (last_.index() <= ledger::YearMonth::of(1990, 1)->index()) return platform::beep();
  showMonth(last_.previous());
}

void YearChartsWindow::cmdNext_Click() {
  if (last_.index() >= ledger::YearMonth::of(2089, 12)->index()) return platform::beep();
  showMonth(last_.next());
}

void YearChartsWindow::cboYear_Activated(int index) {
  const auto month = ledger::YearMonth::of(cboYear->itemData(index).toInt(), 12);
  if (month) showMonth(month);
}

void YearChartsWindow::showLines(const QString& heading, const QList<ledger::YearMonth>& months, int category) {
  const yearview::CategoryLines lines = yearview::categoryLines(book_, months, category);
  lstLines->clear();
  lblLines->setText(heading);
  lstLines->addItems(lines.rows);
}

void YearChartsWindow::barClicked(int barIndex, int monthIndex) {
  const yearview::SpendingChart& c = charts_.spending;
  if (barIndex < 0 || barIndex >= c.bars.size() || monthIndex < 0 || monthIndex >= charts_.sums.months.size()) return;
  showLines(yearview::barTip(c, barIndex, monthIndex) + QStringLiteral(" の明細"), {charts_.sums.months[monthIndex]},
            c.bars[barIndex].category);
}

void YearChartsWindow::sliceClicked(int sliceIndex) {
  if (sliceIndex < 0 || sliceIndex >= charts_.donut.slices.size()) return;
  const yearview::Slice& s = charts_.donut.slices[sliceIndex];
  showLines(charts_.title + QLatin1Char(' ') + s.label + QStringLiteral(" の明細"), charts_.sums.months, s.category);
}

void YearChartsWindow::cmdSave_Click() {
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("画像の保存"), book_.folder(),
                                                    QStringLiteral("画像 (*.png *.svg *.pdf)"));
  if (name.isEmpty()) return;
  const QString problem = saveImage(name);
  if (!problem.isEmpty()) platform::message(this, problem, true);
}

QString YearChartsWindow::saveImage(const QString& fileName) {
  const auto kind = yearview::imageKindFor(fileName);
  if (!kind) return yearview::kImageKindRefused;
  if (ledger::isDataFileName(QFileInfo(fileName).fileName()))
    return QStringLiteral("%1 は帳簿のデータファイルの名前です。別の名前にしてください").arg(fileName);
  const int tab = tabCharts->currentIndex();
  if (tab < 0 || tab >= 3) return QStringLiteral("保存するグラフがありません");
  drawTab(tab);
  QChartView* view = chartView(tab);
  if (view->size().isEmpty() || !view->isVisible()) view->resize(view->size().expandedTo(QSize(820, 560)));

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1 に書き込めません（%2）").arg(fileName, file.errorString());
  bool drawn = true;
  if (*kind == yearview::ImageKind::Png) {
    drawn = view->grab().save(&file, "PNG");
  } else if (*kind == yearview::ImageKind::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(view->size());
    svg.setViewBox(QRect(QPoint(0, 0), view->size()));
    svg.setTitle(windowTitle());
    QPainter painter(&svg);
    view->render(&painter);
    drawn = painter.end();
  } else {
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&written);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setTitle(windowTitle());
    pdf.setCreator(QStringLiteral("QUILMO"));
    QPainter painter(&pdf);
    const QRect page = painter.viewport();
    const QRectF target(QPointF(0, 0), QSizeF(view->size().scaled(page.size(), Qt::KeepAspectRatio)));
    view->render(&painter, target);
    drawn = painter.end();
    // The same drawing once more for its texts, which name the glyphs of the file's text.
    platform::TextRecorder texts(page.size(), pdf.resolution());
    QPainter recording(&texts);
    view->render(&recording, target);
    recording.end();
    drawn = drawn && file.write(platform::pdfWithDrawnText(written.data(), texts.texts())) >= 0;
  }
  if (!drawn) {
    file.cancelWriting();
    return QStringLiteral("%1 に画像を書けませんでした").arg(fileName);
  }
  if (!file.commit()) return QStringLiteral("%1 に書き込めません（%2）").arg(fileName, file.errorString());
  return QString();
}
