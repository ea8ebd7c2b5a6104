// The window "残高の照合" from the main window's tools menu: a balance typed from a paper statement
// is kept and compared, a mistake in it is said in the window, the main window shows a balance the
// book does not reach, and a kept balance can be removed or its recording undone.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/statementbalances.h"
#include "reconcile/reconcilewindow.h"

namespace {

class ReconcileWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();  // today 2024-05-15
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    writeLinesCrLf("Z00", {"800"});
    writeLinesCrLf("Z01", {"5000"});
    writeLinesCrLf("G002405.D20", {"0501繰越,1,1000", "0510パン,2,200"});
    writeLinesCrLf("G012405.D20", {"0501繰越,1,5000"});
  }

  QStringList row(const QTreeWidget* list, int r) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(r)->text(c);
    return out;
  }
};

}  // namespace

TEST_F(ReconcileWindowTest, ABalanceFromAPaperStatementIsKeptComparedAndShownInTheMainWindow) {
  MainWindow main(book);
  main.show();
  main.activate();
  main.mnuReconcile->trigger();
  auto* w = main.findChild<ReconcileWindow*>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName(), "frmReconcile");
  EXPECT_EQ(w->cboAccount->currentText(), "現金");
  EXPECT_EQ(w->lstBalances->topLevelItemCount(), 0);

  // A mistake is said in the window and nothing is written.
  w->txtBalance->setText("1.000");
  w->cmdRecord->click();
  EXPECT_EQ(w->lblResult->text(), "残高「1.000」は円の金額ではありません（例: 123,456、マイナスは -5,000）");
  EXPECT_FALSE(exists(ledger::kStatementBalancesFile));

  w->dtpDate->setDate(QDate(2024, 5, 9));
  w->txtBalance->setText("1,000");
  QTest::keyClick(w->txtBalance, Qt::Key_Return);
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"00,2024/05/09,1000,手入力"}));
  EXPECT_EQ(w->lblResult->text(), "2024/05/09 の残高は明細と合っています（1,000 円）");
  EXPECT_EQ(main.lblBalanceCheck->text(), "");

  // The paper statement says 900 at the end of the 10th: the book has 800.
  w->dtpDate->setDate(QDate(2024, 5, 10));
  w->txtBalance->setText("900");
  w->cmdRecord->click();
  EXPECT_EQ(w->lblResult->text(), "2024/05/10 の残高が明細と 100 円違います（帳簿 800 円、明細 900 円）");
  ASSERT_EQ(w->lstBalances->topLevelItemCount(), 2);
  EXPECT_EQ(row(w->lstBalances, 0), (QStringList{"2024/05/09", "1,000", "1,000", "合っています", "手入力"}));
  EXPECT_EQ(row(w->lstBalances, 1), (QStringList{"2024/05/10", "900", "800", "-100", "手入力"}));
  EXPECT_EQ(main.lblBalanceCheck->text(), "2024/05/10 の残高が明細と 100 円違います");
  EXPECT_EQ(main.mnuUndo->text(), "元に戻す(&U): 残高の記録 現金");

  // Another account's list is its own.
  w->cboAccount->setCurrentIndex(1);
  EXPECT_EQ(w->lstBalances->topLevelItemCount(), 0);
  w->cboAccount->setCurrentIndex(0);

  // Removing the one chosen in the list.
  w->lstBalances->setCurrentItem(w->lstBalances->topLevelItem(1));
  w->cmdRemove->click();
  EXPECT_EQ(bytesOf(ledger::kStatementBalancesFile), crlf({"00,2024/05/09,1000,手入力"}));
  EXPECT_EQ(main.lblBalanceCheck->text(), "");
  EXPECT_TRUE(messages.isEmpty()) << messages.join("/").toStdString();
}
