/*
 * Shows three charts of twelve months ending at `last_` and lists the entry lines of a clicked
 * category. Each `redraw` reads everything anew through `yearview::buildYearCharts` into
 * `charts_`. It then replaces each view's whole chart, and its series and connections go with it.
 * The hover and click handlers hold only indexes or pointers into `charts_` and read it when they
 * fire, so they always match the latest reading. `showMonth` redraws at once, while `bookChanged`
 * folds a burst of calls into one queued redraw. `saveImage` writes the chart of the current tab
 * as PNG, SVG or PDF.
 */
#include "yearview/frmYear.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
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
#include <cmath>

#include "ledger/datastore.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

namespace {

// Sets the top byte to ff, so the colour is fully opaque whatever that byte of `rgb` held.
QColor colourOf(unsigned rgb) { return QColor::fromRgb(QRgb(0xff000000u | rgb)); }

// The charts' font: the application's, with Noto Sans CJK JP behind it for the Japanese texts
// where the system's own font has none.
QFont chartFont(int pointSize) {
  QFont f = QApplication::font();
  // The family list is a fallback order: the application's family comes first, and the CJK family
  // is added only if it is installed.
  QStringList families{f.family()};
  if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"))) families.append(QStringLiteral("Noto Sans CJK JP"));
  f.setFamilies(families);
  f.setPointSize(pointSize);
  return f;
}

// The new chart is set on the view before the old one is deleted, so the view never points at a
// freed chart. Deleting the old chart also deletes the series it owns and drops the connections
// made to them.
QChart* freshChart(QChartView* view, const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setTitleFont(chartFont(11));
  chart->legend()->setFont(chartFont(8));
  // The bottom legend is the default; drawSpending and drawBalances move it to the right
  // afterwards, and drawCategories hides it.
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
  return chart;
}

QBarCategoryAxis* monthAxis(const QStringList& labels) {
  auto* axis = new QBarCategoryAxis;
  axis->append(labels);
  axis->setLabelsFont(chartFont(8));
  // Turns the labels vertical so that all twelve month labels fit side by side.
  axis->setLabelsAngle(-90);
  return axis;
}

QValueAxis* amountAxis() {
  auto* axis = new QValueAxis;
  // Labels show whole amounts, with no decimals.
  axis->setLabelFormat(QStringLiteral("%.0f"));
  axis->setLabelsFont(chartFont(8));
  axis->setTitleText(QStringLiteral("円"));
  axis->setTitleFont(chartFont(8));
  return axis;
}

// A line series over the month categories (x = 0, 1, … the month's position).
QLineSeries* lineOf(const yearview::LineSeries& s, qreal width, Qt::PenStyle style = Qt::SolidLine) {
  auto* line = new QLineSeries;
  line->setName(s.name);
  // A category axis places category i at x = i, so a point lines up with the bar of the same
  // month; the hover handlers round x back to that index.
  for (int i = 0; i < s.values.size(); ++i) line->append(i, s.values[i]);
  QPen pen(colourOf(s.colour));
  pen.setWidthF(width);
  pen.setStyle(style);
  line->setPen(pen);
  line->setPointsVisible(true);
  return line;
}

// The amount axis over every value drawn (the stacked bars' tops and bottoms and the lines),
// 0 included, in nice numbers; a year of zeros gets a small range around 0.
void niceRange(QValueAxis* axis, double low, double high) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  // Example: an all-zero year gives low = high = 0, so the range becomes 0 to 1000 before
  // `applyNiceNumbers` rounds it outward.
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

// An empty text hides any tooltip; any other text is shown at the cursor's current position.
void showTip(const QString& text) {
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(QCursor::pos(), text);
}

}  // namespace

// The constructor draws nothing: the charts stay empty until `showMonth` or `bookChanged` runs.
frmYear::frmYear(const ledger::Book& book, QWidget* parent)
    : QDialog(parent), book_(book), last_(ledger::YearMonth::thisMonth()) {
  setWindowTitle(QStringLiteral("年間グラフ"));
  setObjectName(QStringLiteral("frmYear"));
  // Closing deletes the dialog, so no pointer to it may be used after close.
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
  chartSpending = named<QChartView>("chartSpending", this);
  chartCategories = named<QChartView>("chartCategories", this);
  chartBalances = named<QChartView>("chartBalances", this);
  for (QChartView* v : {chartSpending, chartCategories, chartBalances}) {
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumSize(520, 360);
  }
  tabCharts->addTab(chartSpending, QStringLiteral("月別の収支"));
  tabCharts->addTab(chartCategories, QStringLiteral("項目別の支出"));
  tabCharts->addTab(chartBalances, QStringLiteral("口座の残高"));
  outer->addWidget(tabCharts, 1);

  lblLines = named<QLabel>("lblLines", this);
  lblLines->setText(QStringLiteral("棒か円の部分をクリックすると、その項目の明細が出ます"));
  lstLines = named<QListWidget>("lstLines", this);
  lstLines->setMaximumHeight(140);
  lblNotice = named<QLabel>("lblNotice", this);
  lblNotice->setWordWrap(true);
  lblNotice->setStyleSheet(QStringLiteral("color: #D55E00"));
  outer->addWidget(lblLines);
  outer->addWidget(lstLines);
  outer->addWidget(lblNotice);

  connect(cmdPrev, &QPushButton::clicked, this, &frmYear::cmdPrev_Click);
  connect(cmdNext, &QPushButton::clicked, this, &frmYear::cmdNext_Click);
  // `activated` fires only on a user's choice; `fillYears` blocks the box's signals while it
  // refills it.
  connect(cboYear, &QComboBox::activated, this, &frmYear::cboYear_Activated);
  connect(cmdSave, &QPushButton::clicked, this, &frmYear::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  resize(860, 760);
}

void frmYear::showMonth(std::optional<ledger::YearMonth> month) {
  // An empty month falls back to the current month, and the redraw happens synchronously.
  last_ = month.value_or(ledger::YearMonth::thisMonth());
  redraw();
}

// Calls made before the event loop runs again collapse into one redraw. The flag is cleared before
// redrawing, so a change made during the redraw queues another one. The timer's context is `this`,
// so a pending redraw is dropped if the dialog is destroyed first.
void frmYear::bookChanged() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

void frmYear::fillYears() {
  const QSignalBlocker block(cboYear);
  cboYear->clear();
  // Example: with this month in 2024 and `last_` in 2005, the list runs from 2024 down to 2005.
  // With `last_` in 2024 it runs from 2024 down to 2014. The list never goes below 1990.
  const int newest = std::max(ledger::YearMonth::thisMonth().year(), last_.year());
  for (int y = newest; y >= std::max(1990, std::min(last_.year(), newest - 10)); --y) cboYear->addItem(QString::number(y), y);
  // If `last_`'s year is not listed, `findData` gives -1 and the box has no current item.
  cboYear->setCurrentIndex(cboYear->findData(last_.year()));
}

void frmYear::redraw() {
  // `charts_` must be filled first, because the draw functions and every handler connected in them
  // read it.
  charts_ = yearview::buildYearCharts(book_, last_);
  lblRange->setText(charts_.title);
  fillYears();
  drawSpending();
  drawCategories();
  drawBalances();
  // Lines listed earlier belong to the previous reading, so each redraw empties the list.
  lstLines->clear();
  const QStringList notices = charts_.notices();
  lblNotice->setText(notices.join(QLatin1Char('\n')));
  lblNotice->setVisible(!notices.isEmpty());
}

void frmYear::drawSpending() {
  const yearview::SpendingChart& c = charts_.spending;
  QChart* chart = freshChart(chartSpending, QStringLiteral("月別の支出（項目別）と収入・収支 %1").arg(charts_.title));
  // On a refused reading the chart is still replaced and titled but left without series; the
  // notice label says why.
  if (!charts_.ok()) return;
  auto* bars = new QStackedBarSeries;
  for (int b = 0; b < c.bars.size(); ++b) {
    auto* set = new QBarSet(c.bars[b].name);
    for (double v : c.bars[b].values) set->append(v);
    set->setColor(colourOf(c.bars[b].colour));
    set->setBorderColor(colourOf(c.bars[b].colour).darker(130));
    // The lambda captures the index b, not the values. It stays in step because each redraw
    // replaces these sets along with `charts_`.
    connect(set, &QBarSet::hovered, this, [this, b](bool on, int month) {
      showTip(on ? yearview::barTip(charts_.spending, b, month) : QString());
    });
    connect(set, &QBarSet::clicked, this, [this, b](int month) { barClicked(b, month); });
    bars->append(set);
  }
  chart->addSeries(bars);
  QLineSeries* income = lineOf(c.income, 2.5);
  QLineSeries* net = lineOf(c.net, 2.0, Qt::DashLine);
  for (auto [line, series] : {std::pair{income, &c.income}, std::pair{net, &c.net}}) {
    chart->addSeries(line);
    connect(line, &QLineSeries::hovered, this, [this, series](const QPointF& p, bool on) {
      // Rounds the hovered point's x to a month index, for example 10.6 becomes 11.
      showTip(on ? yearview::lineTip(*series, charts_.spending.monthLabels, int(std::lround(p.x()))) : QString());
    });
  }
  QBarCategoryAxis* x = monthAxis(c.monthLabels);
  QValueAxis* y = amountAxis();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Both axes are attached to every series, bars and lines alike, so they share one month axis and
  // one amount scale.
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  double low = 0, high = 0;
  for (int m = 0; m < c.monthLabels.size(); ++m) {
    double up = 0, down = 0;  // stacked: positive amounts upwards, negative ones downwards
    // Stacked bars put positive amounts above zero and negative ones below, so each month's
    // extremes are its two sums. Example: 1400, -200 and 5000 give up = 6400 and down = -200.
    // `value(m)` yields 0 when a set is shorter.
    for (const yearview::BarSet& b : c.bars) (b.values.value(m) >= 0 ? up : down) += b.values.value(m);
    widen(low, high, {up, down});
  }
  widen(low, high, c.income.values);
  widen(low, high, c.net.values);
  niceRange(y, low, high);
  chart->legend()->setAlignment(Qt::AlignRight);
}

void frmYear::drawCategories() {
  const yearview::DonutChart& c = charts_.donut;
  QChart* chart = freshChart(chartCategories, QStringLiteral("項目別の支出 %1　合計 %2").arg(charts_.title, yearview::yenText(c.total)));
  if (!charts_.ok()) return;
  auto* pie = new QPieSeries;
  // The hole is 0.42 of the pie's size, which turns the pie into a donut.
  pie->setHoleSize(0.42);
  pie->setPieSize(0.62);
  for (int s = 0; s < c.slices.size(); ++s) {
    QPieSlice* slice = pie->append(c.slices[s].label, c.slices[s].amount);
    slice->setColor(colourOf(c.slices[s].colour));
    slice->setLabelVisible(true);
    slice->setLabelFont(chartFont(8));
    slice->setLabelPosition(QPieSlice::LabelOutside);
  }
  connect(pie, &QPieSeries::hovered, this, [this, pie](QPieSlice* slice, bool on) {
    // `indexOf` gives -1 for a slice not in this series; the tip is then hidden, and
    // `sliceClicked` ignores -1.
    const int s = int(pie->slices().indexOf(slice));
    slice->setExploded(on);
    showTip(on && s >= 0 ? yearview::sliceTip(charts_.donut.slices[s]) : QString());
  });
  connect(pie, &QPieSeries::clicked, this, [this, pie](QPieSlice* slice) { sliceClicked(int(pie->slices().indexOf(slice))); });
  chart->addSeries(pie);
  // The slice labels are drawn outside the slices and take the legend's place.
  chart->legend()->setVisible(false);
}

void frmYear::drawBalances() {
  const yearview::BalanceChart& c = charts_.balance;
  // Unlike the other two charts, the balances are drawn whether or not `charts_.ok()` holds.
  QChart* chart = freshChart(chartBalances, QStringLiteral("口座ごとの月末残高 %1").arg(charts_.title));
  QList<std::pair<QLineSeries*, const yearview::LineSeries*>> lines;
  for (const yearview::LineSeries& a : c.accounts) lines.append({lineOf(a, 1.8), &a});
  // The total is the last series and has the widest pen.
  lines.append({lineOf(c.total, 3.0), &c.total});
  QBarCategoryAxis* x = monthAxis(c.monthLabels);
  QValueAxis* y = amountAxis();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (auto [line, series] : lines) {
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    connect(line, &QLineSeries::hovered, this, [this, series](const QPointF& p, bool on) {
      showTip(on ? yearview::lineTip(*series, charts_.balance.monthLabels, int(std::lround(p.x()))) : QString());
    });
  }
  double low = 0, high = 0;
  for (const yearview::LineSeries& a : c.accounts) widen(low, high, a.values);
  widen(low, high, c.total.values);
  niceRange(y, low, high);
  chart->legend()->setAlignment(Qt::AlignRight);
}

void frmYear::cmdPrev_Click() {
  // Months are kept between 1990/01 and 2089/12; a step past either end only beeps.
  if (last_.index() <= ledger::YearMonth::of(1990, 1)->index()) return platform::beep();
  showMonth(last_.previous());
}

void frmYear::cmdNext_Click() {
  if (last_.index() >= ledger::YearMonth::of(2089, 12)->index()) return platform::beep();
  showMonth(last_.next());
}

void frmYear::cboYear_Activated(int index) {
  // Choosing a year ends the span at that year's December, so the span runs January to December.
  // An invalid month from `of` changes nothing.
  const auto month = ledger::YearMonth::of(cboYear->itemData(index).toInt(), 12);
  if (month) showMonth(month);
}

void frmYear::showLines(const QString& heading, const QList<ledger::YearMonth>& months, int category) {
  const yearview::CategoryLines lines = yearview::categoryLines(book_, months, category);
  lstLines->clear();
  // The heading replaces the hint text that `lblLines` shows before the first click.
  lblLines->setText(heading);
  lstLines->addItems(lines.rows);
}

void frmYear::barClicked(int barIndex, int monthIndex) {
  const yearview::SpendingChart& c = charts_.spending;
  // Indexes out of range, such as those from a slice or set not in the current reading, are
  // ignored.
  if (barIndex < 0 || barIndex >= c.bars.size() || monthIndex < 0 || monthIndex >= charts_.sums.months.size()) return;
  showLines(yearview::barTip(c, barIndex, monthIndex) + QStringLiteral(" の明細"), {charts_.sums.months[monthIndex]},
            c.bars[barIndex].category);
}

void frmYear::sliceClicked(int sliceIndex) {
  if (sliceIndex < 0 || sliceIndex >= charts_.donut.slices.size()) return;
  const yearview::Slice& s = charts_.donut.slices[sliceIndex];
  // A slice covers the whole span, so every month of the reading is listed.
  showLines(charts_.title + QLatin1Char(' ') + s.label + QStringLiteral(" の明細"), charts_.sums.months, s.category);
}

void frmYear::cmdSave_Click() {
  // The save dialog starts in the book's folder; an empty name means the user cancelled.
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("画像の保存"), book_.folder(),
                                                    QStringLiteral("画像 (*.png *.svg *.pdf)"));
  if (name.isEmpty()) return;
  const QString problem = saveImage(name);
  if (!problem.isEmpty()) platform::message(this, problem, true);
}

// Returns an empty string on success and a message otherwise. The checks run in order: the kind by
// file name, then a data file's name is refused, then the current tab's view.
QString frmYear::saveImage(const QString& fileName) {
  const auto kind = yearview::imageKindFor(fileName);
  if (!kind) return yearview::kImageKindRefused;
  if (ledger::isDataFileName(QFileInfo(fileName).fileName()))
    return QStringLiteral("%1 は帳簿のデータファイルの名前です。別の名前にしてください").arg(fileName);
  auto* view = qobject_cast<QChartView*>(tabCharts->currentWidget());
  if (!view) return QStringLiteral("保存するグラフがありません");
  // A hidden or empty view is enlarged to at least 820×560, so that rendering has an area to draw
  // into.
  if (view->size().isEmpty() || !view->isVisible()) view->resize(view->size().expandedTo(QSize(820, 560)));

  // `QSaveFile` writes to a temporary file and replaces the target only on `commit`. A failed
  // drawing is cancelled, so an existing file is left as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1 に書き込めません（%2）").arg(fileName, file.errorString());
  bool drawn = true;
  if (*kind == yearview::ImageKind::Png) {
    // The PNG holds the widget's pixels at its current on-screen size.
    drawn = view->grab().save(&file, "PNG");
  } else if (*kind == yearview::ImageKind::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(view->size());
    // The size and viewBox both equal the view's size, so one view pixel maps to one SVG unit.
    svg.setViewBox(QRect(QPoint(0, 0), view->size()));
    svg.setTitle(windowTitle());
    QPainter painter(&svg);
    view->render(&painter);
    drawn = painter.end();
  } else {
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setTitle(windowTitle());
    pdf.setCreator(QStringLiteral("QUILMO"));
    QPainter painter(&pdf);
    const QRect page = painter.viewport();
    // The view is scaled to fit the A4 landscape page with its aspect ratio kept, and drawn from
    // the page's top-left corner.
    const QSize scaled = view->size().scaled(page.size(), Qt::KeepAspectRatio);
    view->render(&painter, QRectF(QPointF(0, 0), QSizeF(scaled)));
    // `end()` reports whether the painting succeeded, which decides between cancelling and
    // committing.
    drawn = painter.end();
  }
  if (!drawn) {
    file.cancelWriting();
    return QStringLiteral("%1 に画像を書けませんでした").arg(fileName);
  }
  if (!file.commit()) return QStringLiteral("%1 に書き込めません（%2）").arg(fileName, file.errorString());
  return QString();
}
