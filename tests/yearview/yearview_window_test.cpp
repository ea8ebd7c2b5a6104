// The window "年間グラフ": its charts carry the logic's series, it opens once beside the main
// window, follows the book, lists a clicked category's lines and writes its images.
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QCursor>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/journal.h"
#include "ledger/datastore.h"
#include "yearview/yearchartswindow.h"

using ledger::YearMonth;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QStringList rowsOf(const YearChartsWindow* w) {
  QStringList rows;
  for (int i = 0; i < w->lstLines->count(); ++i) rows.append(w->lstLines->item(i)->text());
  return rows;
}
}  // namespace

class YearWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setToday(2024, 4, 20);
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("G002401.d20", {"0101繰越,1, 400", "0105米,2, 1000", "0125給料,1, 30000"});
    writeLinesCrLf("G012401.d20", {"0101繰越,1, 9000"});
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 29400", "0203電気,4, 5000", "0210外食,2, 1400"});
  }

 public:
  static QList<double> valuesOf(const QBarSet* set) {
    QList<double> v;
    for (int i = 0; i < set->count(); ++i) v.append(set->at(i));
    return v;
  }
  static QList<double> valuesOf(const QLineSeries* line) {
    QList<double> v;
    for (const QPointF& p : line->points()) v.append(p.y());
    return v;
  }
};

// The legend of the chart as drawn: the label of each entry shown, top to bottom, beside the
// labels of the markers shown, in the legend's order. An entry drawn as a colour square without
// a name has an empty label there.
void expectLegendNamesEachEntry(const QChartView* view) {
  QApplication::processEvents();  // the legend lays out its entries once the events are handled
  const QLegend* legend = view->chart()->legend();
  QList<const QGraphicsTextItem*> drawn;
  for (const QGraphicsItem* item : view->scene()->items())
    if (auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible() && legend->isAncestorOf(text))
      drawn.append(text);
  std::sort(drawn.begin(), drawn.end(), [](const QGraphicsTextItem* a, const QGraphicsTextItem* b) {
    return a->sceneBoundingRect().top() < b->sceneBoundingRect().top();
  });
  QStringList shown;
  for (const QGraphicsTextItem* text : drawn) shown.append(text->toPlainText());
  QStringList named;
  for (const QLegendMarker* marker : legend->markers())
    if (marker->isVisible()) named.append(marker->label());
  EXPECT_EQ(shown, named) << view->objectName().toStdString();
}

// Each tab's chart carries the logic's series for the window's twelve months (the tab is shown
// first: a chart is drawn when its tab is shown).
void expectChartsOf(YearChartsWindow& w, const ledger::Book& book) {
  // Whether a legend entry is left out tells only in a window shown.
  if (!w.isVisible()) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
  const yearview::YearCharts expected = yearview::buildYearCharts(book, w.lastMonth());
  const int shown = w.tabCharts->currentIndex();
  EXPECT_EQ(w.lblRange->text(), expected.title);

  w.tabCharts->setCurrentIndex(0);
  const QList<QAbstractSeries*> spending = w.chartSpending->chart()->series();
  ASSERT_EQ(spending.size(), 3);
  auto* bars = qobject_cast<QStackedBarSeries*>(spending[0]);
  ASSERT_TRUE(bars);
  // One bar set per spending category of the menu (2 to 14), in order, named and coloured as
  // the logic names and colours them: those with amounts are the logic's bar sets and are in the
  // legend, the others are all zero and are not.
  ASSERT_TRUE(expected.ok());
  ASSERT_EQ(bars->count(), 13);
  const QList<QLegendMarker*> markers = w.chartSpending->chart()->legend()->markers(bars);
  ASSERT_EQ(markers.size(), bars->count());
  QList<yearview::BarSet> inLegend;
  for (int b = 0; b < bars->count(); ++b) {
    QBarSet* set = bars->barSets()[b];
    const int category = 2 + b;
    EXPECT_EQ(set->label(), expected.sums.nameOf(category));
    EXPECT_EQ(set->color().rgb() & 0xffffff, yearview::categoryColour(category));
    if (markers[b]->isVisible())
      inLegend.append(yearview::BarSet{category, set->label(), set->color().rgb() & 0xffffff, YearWindowTest::valuesOf(set)});
    else
      EXPECT_EQ(YearWindowTest::valuesOf(set), QList<double>(expected.spending.monthLabels.size(), 0.0)) << set->label().toStdString();
  }
  EXPECT_EQ(inLegend, expected.spending.bars);
  expectLegendNamesEachEntry(w.chartSpending);
  EXPECT_EQ(YearWindowTest::valuesOf(qobject_cast<QLineSeries*>(spending[1])), expected.spending.income.values);
  EXPECT_EQ(YearWindowTest::valuesOf(qobject_cast<QLineSeries*>(spending[2])), expected.spending.net.values);
  auto* months = qobject_cast<QBarCategoryAxis*>(w.chartSpending->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_TRUE(months);
  EXPECT_EQ(months->categories(), expected.spending.monthLabels);

  w.tabCharts->setCurrentIndex(1);
  auto* pie = qobject_cast<QPieSeries*>(w.chartCategories->chart()->series().value(0));
  ASSERT_TRUE(pie);
  ASSERT_EQ(pie->count(), expected.donut.slices.size());
  for (int s = 0; s < pie->count(); ++s) {
    EXPECT_EQ(pie->slices()[s]->label(), expected.donut.slices[s].label);
    EXPECT_EQ(pie->slices()[s]->value(), expected.donut.slices[s].amount);
    EXPECT_EQ(pie->slices()[s]->color().rgb() & 0xffffff, expected.donut.slices[s].colour);
  }

  w.tabCharts->setCurrentIndex(2);
  const QList<QAbstractSeries*> balances = w.chartBalances->chart()->series();
  ASSERT_EQ(balances.size(), expected.balance.accounts.size() + 1);
  for (int n = 0; n < balances.size(); ++n) {
    const yearview::LineSeries& line = n < expected.balance.accounts.size() ? expected.balance.accounts[n] : expected.balance.total;
    EXPECT_EQ(balances[n]->name(), line.name);
    EXPECT_EQ(YearWindowTest::valuesOf(qobject_cast<QLineSeries*>(balances[n])), line.values) << n;
  }
  expectLegendNamesEachEntry(w.chartBalances);
  months = qobject_cast<QBarCategoryAxis*>(w.chartBalances->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_TRUE(months);
  EXPECT_EQ(months->categories(), expected.balance.monthLabels);
  w.tabCharts->setCurrentIndex(shown);
}

TEST_F(YearWindowTest, TheChartsCarryTheSeriesOfTheLogic) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  EXPECT_EQ(w.windowTitle(), "年間グラフ");
  EXPECT_EQ(w.lblRange->text(), "2023/03〜2024/02");
  ASSERT_EQ(w.findChild<QChartView*>("chartSpending"), w.chartSpending);
  // Only the chart of the tab shown is made on opening.
  EXPECT_EQ(w.chartSpending->chart()->series().size(), 3);
  EXPECT_EQ(w.chartCategories, nullptr);
  EXPECT_EQ(w.chartBalances, nullptr);
  expectChartsOf(w, book);
  const yearview::YearCharts expected = yearview::buildYearCharts(book, *YearMonth::of(2024, 2));
  ASSERT_EQ(expected.balance.accounts.size(), 2);  // 現金, 銀行 (and the total)
  ASSERT_EQ(expected.spending.bars.size(), 2);
}

// A window opened on a month (the months read beside the making of the window, or in turn when
// no thread is free) shows what showMonth shows, and knows the reading it shows: moving the main
// window's date reads nothing again, a change to the book is drawn.
TEST_F(YearWindowTest, AWindowOpenedOnAMonthShowsItsTwelveMonths) {
  for (const bool poolBusy : {false, true}) {
    SCOPED_TRACE(poolBusy ? "no thread free" : "a thread free");
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore release;
    if (poolBusy) {
      pool->setMaxThreadCount(1);
      pool->start([&release] { release.acquire(); });
    }
    auto w = std::make_unique<YearChartsWindow>(book, YearMonth::of(2024, 2));
    if (poolBusy) {
      release.release();
      pool->waitForDone();
      pool->setMaxThreadCount(threads);
    }
    EXPECT_EQ(w->lastMonth(), *YearMonth::of(2024, 2));
    EXPECT_EQ(w->lblRange->text(), "2023/03〜2024/02");
    EXPECT_EQ(w->charts().spending.bars.size(), 2);
    expectChartsOf(*w, book);

    // Nothing written through the store: not read again (the file changed behind its back
    // stays unseen).
    const double net = w->charts().spending.net.values.last();
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 29400", "0203電気,4, 5000", "0210外食,2, 1400", "0211靴,7, 8000"});
    ledger::forgetListing(book);
    w->bookChanged();
    QApplication::processEvents();
    EXPECT_EQ(w->charts().spending.net.values.last(), net);

    // An entry through the store: read again and drawn, with the file changed before.
    {
      ledger::Operation op(book, QStringLiteral("入力 テスト"));
      ASSERT_TRUE(ledger::appendLines(book, "G002402.d20", {"0212本,5, 500"}));
    }
    w->bookChanged();
    QApplication::processEvents();
    EXPECT_EQ(w->charts().spending.net.values.last(), net - 8000 - 500);
    expectChartsOf(*w, book);
    writeLinesCrLf("G002402.d20", {"0201繰越,1, 29400", "0203電気,4, 5000", "0210外食,2, 1400"});
    ledger::forgetListing(book);
  }
}

// A menu the report refuses: the window opened on a month says why and draws no bars; once the
// menu is mended the next reading draws them.
TEST_F(YearWindowTest, AWindowOpenedOnABookWithAnUnusableMenuSaysWhy) {
  QStringList menu = sixteenLineMenu();
  menu.append("余り,");
  writeLinesCrLf("menuna.dat", menu);
  YearChartsWindow w(book, YearMonth::of(2024, 2));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.charts().ok());
  EXPECT_TRUE(w.lblNotice->isVisible());
  EXPECT_EQ(w.lblNotice->text(), yearview::buildYearCharts(book, *YearMonth::of(2024, 2)).notices().join('\n'));
  EXPECT_TRUE(w.lblNotice->text().contains("menuna.dat")) << w.lblNotice->text().toStdString();
  auto* bars = qobject_cast<QStackedBarSeries*>(w.chartSpending->chart()->series().value(0));
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->count(), 0);

  writeLinesCrLf("menuna.dat", sixteenLineMenu());
  w.showMonth(YearMonth::of(2024, 2));
  EXPECT_FALSE(w.lblNotice->isVisible());
  expectChartsOf(w, book);
}

// The charts keep their series from one drawing to the next and take the new numbers: moved a
// month (on another tab, drawn when shown again), with a category that appears, and with an
// account that is added.
TEST_F(YearWindowTest, RedrawnChartsCarryTheNewNumbers) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  expectChartsOf(w, book);
  w.cmdNext->click();
  expectChartsOf(w, book);
  w.tabCharts->setCurrentIndex(2);
  w.cmdPrev->click();
  w.cmdPrev->click();
  expectChartsOf(w, book);

  // Written behind the store's back, as another program would; the menu's showMonth reads anew.
  writeLinesCrLf("G002402.d20", {"0201繰越,1, 29400", "0203電気,4, 5000", "0210外食,2, 1400", "0211靴,7, 8000"});
  writeLinesCrLf("口座名.dat", {"銀行", "カード"});
  writeLinesCrLf("G022402.d20", {"0201繰越,1, 100"});
  ledger::forgetListing(book);
  w.showMonth(YearMonth::of(2024, 2));
  ASSERT_EQ(w.charts().spending.bars.size(), 3);
  ASSERT_EQ(w.charts().balance.accounts.size(), 3);
  expectChartsOf(w, book);
}

// Hovering a bar segment shows its month, category and amount as the tooltip, and it stays when
// the mouse rests (the chart's scene would otherwise hide it at the view's tooltip request).
TEST_F(YearWindowTest, AHoveredSegmentsTooltipStaysWhileTheMouseRests) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  w.resize(800, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto* bars = qobject_cast<QStackedBarSeries*>(w.chartSpending->chart()->series().value(0));
  ASSERT_TRUE(bars);
  QBarSet* food = bars->barSets().value(0);
  ASSERT_TRUE(food);
  const QPoint at = w.chartSpending->viewport()->rect().center();
  QCursor::setPos(w.chartSpending->viewport()->mapToGlobal(at));
  emit food->hovered(true, 11);  // as Qt Charts tells of the mouse over 2024/02's segment
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "2024/02 " + w.charts().spending.bars[0].name + " 1,400円");
  QHelpEvent rest(QEvent::ToolTip, at, w.chartSpending->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.chartSpending->viewport(), &rest);
  QTest::qWait(600);  // longer than a tooltip takes to go once hidden
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "2024/02 " + w.charts().spending.bars[0].name + " 1,400円");
  emit food->hovered(false, 11);
  QTest::qWait(600);
  EXPECT_FALSE(QToolTip::isVisible());
}

// Every line of the balance chart can be seen, also where one account holds all the money and
// its line lies where the total's does: in a picture of the chart, at least a quarter of what each
// of the two lines shows alone still shows with the other drawn too.
TEST_F(YearWindowTest, EachBalanceLineCanBeSeenWhereTheTotalRunsOverIt) {
  // The bank holds nothing: cash's balance is the total at each month's end.
  writeLinesCrLf("G012401.d20", {"0101繰越,1, 0"});
  ledger::forgetListing(book);
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  w.resize(860, 760);
  w.tabCharts->setCurrentIndex(2);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const yearview::BalanceChart& c = w.charts().balance;
  ASSERT_EQ(c.accounts.size(), 2);
  ASSERT_EQ(c.accounts[0].values, c.total.values);  // 現金 under 合計
  ASSERT_NE(c.total.values, QList<double>(c.total.values.size(), 0.0));
  QChart* chart = w.chartBalances->chart();
  const QList<QAbstractSeries*> lines = chart->series();
  ASSERT_EQ(lines.size(), 3);  // 現金, 銀行, 合計

  // The pixels of the plot in the line's colour: each channel within a little of it (the lines
  // are drawn smoothed, so their edges are blends).
  auto pixelsOf = [&](const yearview::LineSeries& line) {
    QApplication::processEvents();
    const QImage picture = w.chartBalances->viewport()->grab().toImage();
    const QRect plot = w.chartBalances->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
    EXPECT_TRUE(picture.rect().contains(plot));
    const QColor colour = QColor::fromRgb(QRgb(0xff000000u | line.colour));
    int n = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
      for (int x = plot.left(); x <= plot.right(); ++x) {
        const QColor p = picture.pixelColor(x, y);
        if (std::abs(p.red() - colour.red()) <= 40 && std::abs(p.green() - colour.green()) <= 40 &&
            std::abs(p.blue() - colour.blue()) <= 40)
          ++n;
      }
    return n;
  };
  const struct {
    const yearview::LineSeries& line;
    QAbstractSeries* other;
  } pairs[] = {{c.accounts[0], lines[2]}, {c.total, lines[0]}};
  for (const auto& [line, other] : pairs) {
    other->hide();
    const int alone = pixelsOf(line);
    other->show();
    const int together = pixelsOf(line);
    EXPECT_GT(alone, 0) << line.name.toStdString();
    EXPECT_GE(together * 4, alone) << line.name.toStdString() << ": " << together << " of " << alone;
  }
}

TEST_F(YearWindowTest, MonthButtonsAndTheYearPickerMoveTheTwelveMonths) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  w.cmdNext->click();
  EXPECT_EQ(w.lastMonth(), *YearMonth::of(2024, 3));
  w.cmdPrev->click();
  w.cmdPrev->click();
  EXPECT_EQ(w.lblRange->text(), "2023/02〜2024/01");
  const int at = w.cboYear->findData(2023);
  ASSERT_GE(at, 0);
  w.cboYear_Activated(at);
  EXPECT_EQ(w.lblRange->text(), "2023/01〜2023/12");
}

TEST_F(YearWindowTest, AClickOnABarOrSliceListsThatCategorysLines) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  // Bar set 0 is category 2; month 11 is 2024/02.
  w.barClicked(0, 11);
  QStringList rows;
  for (int i = 0; i < w.lstLines->count(); ++i) rows.append(w.lstLines->item(i)->text());
  EXPECT_EQ(rows, (QStringList{"2024/02", "[現金]", " 0210外食( 1400)"}));
  w.sliceClicked(0);
  rows.clear();
  for (int i = 0; i < w.lstLines->count(); ++i) rows.append(w.lstLines->item(i)->text());
  EXPECT_EQ(rows, (QStringList{"2024/01", "[現金]", " 0105米( 1000)", "2024/02", "[現金]", " 0210外食( 1400)"}));
}

TEST_F(YearWindowTest, TheMainWindowOpensOneBesideItAndItFollowsTheBook) {
  MainWindow main(book);
  main.activate();
  main.show();
  main.mnuYear->trigger();
  main.mnuYear->trigger();
  QList<YearChartsWindow*> open = main.findChildren<YearChartsWindow*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(open.size(), 1);
  YearChartsWindow* w = open[0];
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->lastMonth(), *YearMonth::of(2024, 4));
  const double before = w->charts().spending.net.values.last();
  w->barClicked(0, 9);  // 食費 in 2024/01
  ASSERT_GT(w->lstLines->count(), 0);
  const QStringList listed = rowsOf(w);

  // Moving the main window's date changes nothing in the book: nothing is read again (a file
  // changed behind the store's back stays unseen) and the listed lines stay.
  // (The main window made this month's file of each account when it opened.)
  writeLinesCrLf(ledger::resolveName(book, "G012404.d20"), {"0401繰越,1, 9000", "0402本,5, 777"});  // not the account shown
  ledger::forgetListing(book);
  const QString shownMonth = main.gatu->text();
  for (int step = 0; step < 3; ++step) {
    main.VScroll2->setValue(main.VScroll2->value() + (step == 1 ? -1 : 1));  // rebuilds the grid
    QApplication::processEvents();
  }
  EXPECT_NE(main.gatu->text(), shownMonth);
  EXPECT_EQ(w->charts().spending.net.values.last(), before);
  EXPECT_EQ(rowsOf(w), listed);
  EXPECT_EQ(w->lastMonth(), *YearMonth::of(2024, 4));

  // An entry is drawn at once (the file written behind the store's back is read with it).
  {
    ledger::Operation op(book, QStringLiteral("入力 テスト"));
    ASSERT_TRUE(ledger::appendLines(book, "G002404.d20", {"0420本,5, 2500"}));
  }
  main.rebuildGrid();  // what every action on the book ends with
  QApplication::processEvents();
  EXPECT_EQ(w->charts().spending.net.values.last(), before - 777 - 2500);
  EXPECT_EQ(w->lstLines->count(), 0);

  // So is its undo.
  main.mnuUndo_Click();
  QApplication::processEvents();
  EXPECT_EQ(w->charts().spending.net.values.last(), before - 777);
  w->close();
}

namespace {

// The characters of a text without its blanks (ASCII or ideographic), sorted: what is left of the
// text whatever order and spacing a PDF reader gives it.
QString sortedCharacters(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
  QString bare = text;
  bare.remove(blanks);
  std::sort(bare.begin(), bare.end());
  return bare;
}

// The texts a chart shows: those of its title, axes, legend and labels that are drawn.
QString shownTexts(const QChartView* view) {
  QStringList texts;
  for (const QGraphicsItem* item : view->scene()->items()) {
    if (!item->isVisible()) continue;
    if (auto* text = dynamic_cast<const QGraphicsTextItem*>(item)) texts.append(text->toPlainText());
    else if (auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) texts.append(simple->text());
  }
  return texts.join(QString());
}

}  // namespace

// A chart saved as PDF gives back the texts the chart shows, character for character, when its
// text is read out (as a search in the file or a copy reads it): the ideographs, not the
// look-alike radicals that the CJK font draws with the same glyphs.
TEST_F(YearWindowTest, APdfOfAChartGivesBackTheTextsItShows) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  w.resize(860, 760);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTemporaryDir out;
  for (int tab = 0; tab < 3; ++tab) {
    w.tabCharts->setCurrentIndex(tab);
    QApplication::processEvents();
    const QString pdf = out.filePath(QStringLiteral("年間%1.pdf").arg(tab));
    ASSERT_EQ(w.saveImage(pdf), "");
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    EXPECT_EQ(text.readAllStandardError().toStdString(), "");  // nothing to mend before reading
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    const auto* view = tab == 0 ? w.chartSpending : tab == 1 ? w.chartCategories : w.chartBalances;
    const QString shown = shownTexts(view);
    ASSERT_TRUE(shown.contains(QStringLiteral("月別の支出（項目別）")) || tab != 0) << shown.toStdString();
    EXPECT_EQ(sortedCharacters(read).toStdString(), sortedCharacters(shown).toStdString()) << "tab " << tab;
  }
}

// Each image kind is written readable: a PNG that loads, an SVG whose root is <svg>, a PDF of
// one page.
TEST_F(YearWindowTest, SavesThePicturesAsPngSvgAndPdf) {
  YearChartsWindow w(book);
  w.showMonth(YearMonth::of(2024, 2));
  w.resize(800, 640);
  w.show();
  QTemporaryDir out;
  for (int tab = 0; tab < 3; ++tab) {
    w.tabCharts->setCurrentIndex(tab);
    const QString png = out.filePath(QStringLiteral("年間%1.png").arg(tab));
    ASSERT_EQ(w.saveImage(png), "");
    QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);

    const QString svg = out.filePath(QStringLiteral("年間%1.svg").arg(tab));
    ASSERT_EQ(w.saveImage(svg), "");
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name().toString(), "svg");
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    const QString pdf = out.filePath(QStringLiteral("年間%1.PDF").arg(tab));
    ASSERT_EQ(w.saveImage(pdf), "");
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
      GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished());
    EXPECT_EQ(info.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
  }
  EXPECT_EQ(w.saveImage(out.filePath("a.jpg")), yearview::kImageKindRefused);
  EXPECT_FALSE(QFile::exists(out.filePath("a.jpg")));
}
