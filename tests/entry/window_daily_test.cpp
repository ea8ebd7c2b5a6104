// The main window as it is used every day: the grid's column widths, a still entry panel, the
// help window standing apart from the book, a read-only data folder, and the window's end.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "platform/flexgrid.h"
#include "settings/helpwindow.h"

namespace {

QStringList menu() {
  QStringList m;
  m << "収入,給料" << "住居,家賃" << "日用品,トイレットペーパー,洗剤";
  for (int n = 4; n <= 14; ++n) m << QStringLiteral("支出%1,品%1").arg(n);
  m << "移動→先,振替" << "移動←元,振替";
  return m;
}

// The pixel width of a text in the grid's font plus a small margin for the cell's padding.
int textWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text) + 6; }

int twipsToPixels(const QWidget* w, int twips) { return twips * w->logicalDpiX() / 1440; }

// Where each control of the entry panel sits in the window.
QList<QRect> entryPanelGeometry(MainWindow& w) {
  QList<QRect> out;
  for (QWidget* c : std::initializer_list<QWidget*>{w.Label7, w.Combo1, w.Text3, w.Label8, w.text4, w.List1, w.Label6,
                                                    w.Text2})
    out.append(QRect(c->mapTo(&w, QPoint(0, 0)), c->size()));
  return out;
}

void settle(QWidget& w) {
  QApplication::processEvents();
  w.layout()->activate();
  if (auto* m = qobject_cast<QMainWindow*>(&w)) m->centralWidget()->layout()->activate();
  QApplication::processEvents();
}

}  // namespace

class DailyWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    writeLinesCrLf("口座名.dat", {"銀行", "カード"});
    writeLinesCrLf("menuna.dat", menu());
    writeLinesCrLf("Z00", {" 1000 "});
    writeLinesCrLf("Z01", {" 0 "});
    writeLinesCrLf("Z02", {" 0 "});
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
    writeLinesCrLf("G012405.D20", {"0501繰越,1,0"});
    writeLinesCrLf("G022405.D20", {"0501繰越,1,0"});
  }
};

// ---- Grid widths ----

TEST_F(DailyWindowTest, GridColumnsFitTheirTextsAndTheProductColumnTakesTheSpareWidth) {
  MainWindow w(book);
  w.show();
  settle(w);
  platform::FlexGrid* g = w.MSFlexGrid1;
  const int given[] = {400, 1700, 1250, 400, 1250, 1250};
  for (int c = 0; c < 6; ++c) EXPECT_GE(g->columnWidth(c), twipsToPixels(g, given[c])) << "column " << c;
  // The day column shows "dataなし" and "読込ｴﾗｰ" whole.
  EXPECT_GE(g->columnWidth(0), textWidth(g, QStringLiteral("dataなし")));
  EXPECT_GE(g->columnWidth(0), textWidth(g, QStringLiteral("読込ｴﾗｰ")));
  // The product column shows a long product whole in the window's first size.
  EXPECT_GE(g->columnWidth(1), textWidth(g, QStringLiteral("トイレットペーパー")));
  // The columns fill the grid: the balance column keeps its width, the product column has the rest.
  int total = 0;
  for (int c = 0; c < 6; ++c) total += g->columnWidth(c);
  EXPECT_EQ(total, g->viewport()->width());
  EXPECT_EQ(g->columnWidth(5), twipsToPixels(g, 1250));

  const int productBefore = g->columnWidth(1);
  const int balanceBefore = g->columnWidth(5);
  w.resize(w.width() + 200, w.height());
  settle(w);
  EXPECT_EQ(g->columnWidth(1), productBefore + 200);
  EXPECT_EQ(g->columnWidth(5), balanceBefore);

  // A header that keeps a narrow column wider than asked (as some styles' least section width
  // does): the product column gives up that width, and the columns still fill the grid.
  g->horizontalHeader()->setMinimumSectionSize(twipsToPixels(g, 400) + 15);
  w.resize(w.width() - 100, w.height());
  settle(w);
  total = 0;
  for (int c = 0; c < 6; ++c) total += g->columnWidth(c);
  EXPECT_EQ(total, g->viewport()->width());
  EXPECT_EQ(g->columnWidth(5), balanceBefore);

  // A window narrower than the given widths keeps them (the grid scrolls instead).
  w.resize(700, w.height());
  settle(w);
  for (int c = 0; c < 6; ++c) EXPECT_GE(g->columnWidth(c), twipsToPixels(g, given[c])) << "column " << c;
}

// ---- A still entry panel ----

TEST_F(DailyWindowTest, ChoosingATransferCategoryOrTypingAProductMovesNoControl) {
  MainWindow w(book);
  w.show();
  settle(w);
  const QList<QRect> before = entryPanelGeometry(w);

  for (int category : {14, 15, 2}) {
    w.Combo1->setCurrentIndex(category);
    emit w.Combo1->activated(category);
    settle(w);
    EXPECT_EQ(entryPanelGeometry(w), before) << "category " << category + 1;
  }
  ASSERT_EQ(w.Label2->text(), QStringLiteral("移動←元"));

  // Typing a product offers "登録"; the account list shows for an amount.
  w.text4->setText(QStringLiteral("新しい品"));
  w.text4_KeyPress();
  ASSERT_TRUE(w.Command11->isVisible());
  w.List3->show();
  settle(w);
  EXPECT_EQ(entryPanelGeometry(w), before);
}

// ---- Help stands apart ----

TEST_F(DailyWindowTest, ClosingTheHelpWindowLeavesTheMainWindowAsItWas) {
  MainWindow w(book);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.Combo2->setCurrentIndex(1);
  emit w.Combo2->activated(1);
  w.Combo1->setCurrentIndex(2);
  emit w.Combo1->activated(2);
  ASSERT_EQ(w.shownAccount, "01");
  ASSERT_EQ(w.Text3->text(), "3");

  w.mnuhlp->trigger();
  HelpWindow* help = w.findChild<HelpWindow*>();
  ASSERT_NE(help, nullptr);
  // The user goes to the help window and closes it; the window system makes the main window
  // active again (set directly, as a window manager would, since the offscreen platform shares
  // the activation of a window with its child windows).
  QApplication::setActiveWindow(help);
  ASSERT_FALSE(w.isActiveWindow());
  help->close();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(w.isActiveWindow());

  EXPECT_EQ(w.Combo2->currentIndex(), 1);
  EXPECT_EQ(w.shownAccount, "01");
  EXPECT_EQ(w.Combo1->currentIndex(), 2);
  EXPECT_EQ(w.Text3->text(), "3");
  EXPECT_EQ(w.List1->count(), 2);
  EXPECT_TRUE(messages.isEmpty());
}

// ---- Read-only data folder ----

class ReadOnlyWindowTest : public DailyWindowTest {
 protected:
  void SetUp() override {
    DailyWindowTest::SetUp();
    before = snapshot();
    ledger::setReadOnly(book, true);
  }
  QMap<QString, QByteArray> snapshot() const {
    QMap<QString, QByteArray> out;
    for (const QString& n : fileNames()) out.insert(n, bytesOf(n));
    return out;
  }
  QMap<QString, QByteArray> before;
};

TEST_F(ReadOnlyWindowTest, LookingAroundShowsNoMessageAndWritesNothing) {
  setToday(2024, 6, 3);  // a new month: the start would make June's files
  MainWindow w(book);
  w.show();
  EXPECT_EQ(w.windowTitle(), "QUILMO Ver 1.5 - " + book.name() + QStringLiteral("（読み取り専用）"));
  // Date arrows, another account, another month: the grid follows, nothing is written or said.
  w.VScroll3->setValue(w.VScroll3->value() + 1);
  w.VScroll2->setValue(5);
  w.Combo2->setCurrentIndex(1);
  emit w.Combo2->activated(1);
  w.Combo2->setCurrentIndex(0);
  emit w.Combo2->activated(0);
  EXPECT_EQ(w.MSFlexGrid1->textMatrix(1, 1), QStringLiteral("繰越"));
  EXPECT_EQ(w.zandaka->text(), "1000");
  // Picking a product fills the field; the menu is not rewritten.
  w.Combo1->setCurrentIndex(2);
  emit w.Combo1->activated(2);
  w.List1_Click(1);
  EXPECT_EQ(w.text4->text(), QStringLiteral("洗剤"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ReadOnlyWindowTest, EveryWritingActionIsRefusedWithOneMessage) {
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0503パン,3, 198"});
  before = snapshot();
  MainWindow w(book);
  w.show();
  w.Combo1->setCurrentIndex(2);
  emit w.Combo1->activated(2);

  struct Action {
    const char* name;
    std::function<void()> run;
  };
  const QList<Action> actions = {
      {"entry", [&] {
         w.text4->setText(QStringLiteral("洗剤"));
         w.Text2->setText("300");
         w.Command1_Click();
       }},
      {"register product", [&] {
         w.text4->setText(QStringLiteral("新品"));
         w.Command11_Click();
       }},
      {"edit", [&] { w.gridMouseDown(1, 1); }},
      {"delete", [&] {
         w.MSFlexGrid1->setRow(1);
         w.Command4Click();
       }},
      {"sort", [&] { w.Command3Click(); }},
      {"receipt", [&] {
         w.List4->addItem(QStringLiteral("1,洗剤,300"));
         w.Command5_Click();
       }},
  };
  for (const Action& a : actions) {
    messages.clear();
    a.run();
    EXPECT_EQ(messages, QStringList{ledger::kReadOnlyMessage}) << a.name;
    EXPECT_FALSE(w.Text1->isVisible() || w.Combo4->isVisible() || w.Combo5->isVisible()) << a.name;
  }
  EXPECT_EQ(snapshot(), before);
}

// ---- The window's end ----

TEST_F(DailyWindowTest, TheWindowsHandlersDoNotRunWhileItIsDestroyed) {
  auto* w = new MainWindow(book);
  w->show();
  // The amount field holds an expression of too many terms: its focus-out handler would say so.
  QStringList terms;
  for (int i = 0; i < 21; ++i) terms << "1";
  w->Text2->setText(terms.join('+'));
  // While the window's children go (the date fields before the entry panel), the amount field
  // loses the focus as it would when the focus moves on.
  QPointer<QLineEdit> amount = w->Text2;
  bool sent = false;
  auto* probe = new QObject(w->nen);
  QObject::connect(probe, &QObject::destroyed, [&] {
    if (!amount) return;
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(amount, &out);
    sent = true;
  });
  messages.clear();
  delete w;
  ASSERT_TRUE(sent);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(DailyWindowTest, ATaxRateEditedWithoutAKeyIsSavedWhenTheWindowCloses) {
  MainWindow w(book);
  w.show();
  w.Text5->setText("8");
  emit w.Text5->textEdited("8");  // as a paste from the context menu
  w.close();
  EXPECT_EQ(bytesOf("shohizei.txt"), crlf({"8"}));
}
