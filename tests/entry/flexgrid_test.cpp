// The month grid's table: the body replaced in one piece (growing, shrinking, the same length),
// rows added and removed by index, the header row, alignments, the current cell and its signal,
// and mouse presses reported with the header counted as row 0.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "platform/flexgrid.h"

using platform::FlexGrid;

namespace {

QStringList rowTexts(const FlexGrid& g, int row) {
  QStringList out;
  for (int c = 0; c < 3; ++c) out.append(g.textMatrix(row, c));
  return out;
}

QList<QStringList> body(int n, const QString& tag) {
  QList<QStringList> rows;
  for (int r = 0; r < n; ++r) rows.append({QString::number(r + 1), tag, QString::number((r + 1) * 100)});
  return rows;
}

}  // namespace

// A grid shown on the screen, for what needs its view laid out.
class ShownFlexGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  }
  FlexGrid g{3};
};

TEST_F(ShownFlexGrid, ReplacingTheBodyShowsExactlyTheNewRowsWhateverItsLength) {
  struct Case {
    int n;
    const char* tag;
  };
  // Longer, the same length, shorter, empty, and longer again from empty.
  for (const Case& c : {Case{5, "a"}, Case{5, "b"}, Case{2, "c"}, Case{0, "d"}, Case{7, "e"}}) {
    g.setBody(body(c.n, QString::fromLatin1(c.tag)));
    ASSERT_EQ(g.rows(), c.n + 1) << c.tag;
    ASSERT_EQ(g.model()->rowCount(), c.n) << c.tag;
    for (int r = 1; r <= c.n; ++r) {
      EXPECT_EQ(rowTexts(g, r), (QStringList{QString::number(r), QString::fromLatin1(c.tag), QString::number(r * 100)}))
          << c.tag << " row " << r;
      // What the view is given is what textMatrix reads.
      EXPECT_EQ(g.model()->index(r - 1, 1).data().toString(), QString::fromLatin1(c.tag));
    }
    EXPECT_EQ(g.textMatrix(c.n + 1, 0), QString()) << "no row past the end";
  }
}

TEST(FlexGrid, ShortRowsAreFilledWithEmptyCellsAndLongOnesCut) {
  FlexGrid g(3);
  g.setBody({{QStringLiteral("x")}, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}});
  EXPECT_EQ(rowTexts(g, 1), (QStringList{QStringLiteral("x"), QString(), QString()}));
  EXPECT_EQ(rowTexts(g, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  g.addItem(QStringLiteral("a\tb"), 1);
  EXPECT_EQ(rowTexts(g, 1), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
  EXPECT_EQ(g.model()->index(0, 2).data().toString(), QString());
}

TEST(FlexGrid, RowsAreAddedAndRemovedAtTheirIndexAndSetRowsPadsWithEmptyRows) {
  FlexGrid g(3);
  g.setRows(3);
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(rowTexts(g, 2), (QStringList{QString(), QString(), QString()}));
  g.setTextMatrix(1, 1, QStringLiteral("first"));
  g.addItem(QStringLiteral("n\tnew\t9"), 1);
  EXPECT_EQ(g.rows(), 4);
  EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("new"));
  EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("first"));
  g.addItem(QStringLiteral("z\tlast\t1"), 99);  // past the end: added last
  EXPECT_EQ(g.textMatrix(g.rows() - 1, 1), QStringLiteral("last"));
  g.removeItem(1);
  EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("first"));
  g.removeItem(0);   // the header stays
  g.removeItem(50);  // no such row
  EXPECT_EQ(g.rows(), 4);
  g.setRows(1);
  EXPECT_EQ(g.rows(), 1);
  g.setTextMatrix(1, 0, QStringLiteral("nowhere"));  // no body row: nothing happens
  EXPECT_EQ(g.rows(), 1);
}

TEST(FlexGrid, TheHeaderIsRowZeroWithItsOwnAlignment) {
  FlexGrid g(3);
  g.setTextMatrix(0, 1, QStringLiteral(" 品目"));
  EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral(" 品目"));
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" 品目"));
  EXPECT_FALSE(g.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).isValid()) << "the header's own centring";
  g.setHeaderAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

  g.setBody(body(2, QStringLiteral("t")));
  g.setColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(g.model()->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(g.model()->index(1, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
  // A row that comes later takes its column's alignment.
  g.addItem(QStringLiteral("a\tb\tc"), 1);
  EXPECT_EQ(g.model()->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(ShownFlexGrid, TheCurrentCellFollowsSetRowAndANewBodyLeavesNoneCurrent) {
  g.setBody(body(4, QStringLiteral("r")));
  QSignalSpy moved(&g, &FlexGrid::currentCellChanged);
  g.setRow(3);
  EXPECT_EQ(g.row(), 3);
  ASSERT_FALSE(moved.isEmpty());
  EXPECT_EQ(moved.last().at(0).toInt(), 3);
  g.setCol(2);
  EXPECT_EQ(g.col(), 2);
  EXPECT_EQ(g.row(), 3);
  g.setRow(9);  // past the end: no current row
  EXPECT_EQ(g.row(), 0);
  g.setRow(2);
  g.setBody(body(4, QStringLiteral("s")));
  EXPECT_EQ(g.row(), 0);
  EXPECT_EQ(moved.last().at(0).toInt(), 0);
  EXPECT_TRUE(g.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(ShownFlexGrid, AMousePressNamesTheCellWithTheHeaderAsRowZero) {
  g.setBody(body(4, QStringLiteral("m")));
  QSignalSpy down(&g, &FlexGrid::cellMouseDown);
  QSignalSpy click(&g, &FlexGrid::cellClick);
  const QRect cell = g.cellRect(3, 1).translated(-g.viewport()->pos());
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(down.size(), 1);
  EXPECT_EQ(down[0].at(0).toInt(), 3);
  EXPECT_EQ(down[0].at(1).toInt(), 1);
  // The press gives the cell's top under the header, in 1/1440 inch.
  const int topPixels = g.cellRect(3, 1).top() - g.viewport()->pos().y() + g.horizontalHeader()->height();
  EXPECT_EQ(down[0].at(2).toInt(), topPixels * 1440 / g.logicalDpiY());
  ASSERT_EQ(click.size(), 1);
  EXPECT_EQ(click[0].at(0).toInt(), 3);
  EXPECT_EQ(g.row(), 3);
}

TEST(FlexGrid, TheHeaderIsAsTallAsAHeaderThatMeasuresItsOwnTextsAndFollowsTheFont) {
  // A table whose header measures its texts itself, in the same font, is the reference.
  const auto headerHeights = [](const QFont& font) {
    FlexGrid g(3);
    QTableWidget reference(1, 3);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&g), static_cast<QAbstractItemView*>(&reference)}) {
      view->setFont(font);
      view->resize(300, 200);
      view->show();
    }
    for (int c = 0; c < 3; ++c) g.setTextMatrix(0, c, QStringLiteral(" 品目%1").arg(c));
    reference.setHorizontalHeaderLabels({QStringLiteral(" 品目0"), QStringLiteral(" 品目1"), QStringLiteral(" 品目2")});
    QApplication::processEvents();
    return std::make_pair(g.horizontalHeader()->height(), reference.horizontalHeader()->height());
  };
  QFont small = QApplication::font();
  small.setPointSize(8);
  QFont large = small;
  large.setPointSize(20);
  const auto [gridSmall, referenceSmall] = headerHeights(small);
  const auto [gridLarge, referenceLarge] = headerHeights(large);
  EXPECT_EQ(gridSmall, referenceSmall);
  EXPECT_EQ(gridLarge, referenceLarge);
  EXPECT_GT(gridLarge, gridSmall);
}
