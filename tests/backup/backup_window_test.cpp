// The backup window: the menu item of the main window, "今すぐバックアップ" and the list, "この時点に
// 戻す" with its question and the undo that takes it back, and the automatic backup at quit.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "backup/backup_logic.h"
#include "backup/backupwindow.h"
#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "platform/windows.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// With QUILMO_SCREENSHOTS set to a folder (a run under Xvfb to look at the windows), the whole
// screen is saved there at the named step; otherwise nothing happens.
void screenshot(const char* step) {
  const QString dir = qEnvironmentVariable("QUILMO_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QTest::qWait(300);
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QDir(dir).filePath(QString::fromLatin1(step) + QStringLiteral(".png"))});
}

class BackupWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(store_.isValid());
    folder = store_.path() + QStringLiteral("/backups");
    writeLinesCrLf(ledger::kAccountListFile, {QStringLiteral("銀行")});
    writeLinesCrLf(ledger::kMenuFile, sixteenLineMenu());
    writeLinesCrLf(QStringLiteral("G002405.D20"), {QStringLiteral("0501繰越,0,1000")});
    writeLinesCrLf(ledger::kRecurringFile, {QStringLiteral("家賃,2,80000")});
    ledger::forgetListing(book);
    backup::saveSettings(book, {folder, 30, {}});
  }
  QStringList rows(const BackupWindow& w) const {
    QStringList out;
    for (int i = 0; i < w.lstBackups->topLevelItemCount(); ++i) out << w.lstBackups->topLevelItem(i)->text(2);
    return out;
  }
  QString folder;

 private:
  QTemporaryDir store_;
};

TEST_F(BackupWindowTest, TheFileMenuOpensTheBackupWindowModelessWithItsControls) {
  MainWindow main(book);
  EXPECT_EQ(main.mnuBackup->text(), QStringLiteral("バックアップ(&B)..."));
  main.mnuBackup->trigger();
  const QList<BackupWindow*> open = main.findChildren<BackupWindow*>();
  ASSERT_EQ(open.size(), 1);
  const BackupWindow* w = open.first();
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("バックアップ"));
  EXPECT_EQ(w->txtFolder->text(), QDir::toNativeSeparators(folder));
  EXPECT_EQ(w->spnKeep->value(), 30);
  EXPECT_EQ(w->cmdBackupNow->text(), QStringLiteral("今すぐバックアップ"));
  EXPECT_EQ(w->cmdRestore->text(), QStringLiteral("この時点に戻す"));
  for (const char* name : {"txtFolder", "cmdFolder", "spnKeep", "cmdBackupNow", "lstBackups", "cmdRestore", "lblRestoreNote",
                           "cmdClose", "lblStatus"})
    EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  main.mnuBackup->trigger();  // a second time brings the open one to the front
  EXPECT_EQ(main.findChildren<BackupWindow*>().size(), 1);
}

TEST_F(BackupWindowTest, BackUpNowThenRestoreAfterAskingAndUndoFromTheMainWindow) {
  MainWindow main(book);
  main.show();
  BackupWindow* w = new BackupWindow(book, &main);
  platform::placeBeside(w, &main);
  w->show();
  bool restoredSeen = false;
  QObject::connect(w, &BackupWindow::restored, [&] { restoredSeen = true; });
  screenshot("1-opened");
  w->cmdBackupNow->click();
  screenshot("2-backed-up");
  const QString files = QString::number(backup::bookFiles(book).size());
  EXPECT_EQ(rows(*w), QStringList{files});
  EXPECT_TRUE(w->lblStatus->text().endsWith(QStringLiteral("に %1 ファイルをバックアップしました").arg(files)))
      << w->lblStatus->text().toStdString();
  const QByteArray atBackup = bytesOf(ledger::kRecurringFile);
  const QByteArray later = crlf({QStringLiteral("家賃,2,90000")});
  {
    ledger::Operation op(book, QStringLiteral("変更"));
    ASSERT_TRUE(ledger::writeBytes(book, ledger::kRecurringFile, later).ok);
  }
  // Asked and declined: nothing changes.
  QStringList asked;
  w->confirm = [&](QWidget*, const QString& q) { asked << q; return false; };
  w->cmdRestore->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(bytesOf(ledger::kRecurringFile), later);
  EXPECT_FALSE(restoredSeen);
  // Accepted: the backup's bytes, the present state backed up first, and one undo takes it back.
  w->confirm = [](QWidget*, const QString&) { return true; };
  w->lstBackups->setCurrentItem(w->lstBackups->topLevelItem(0));
  w->cmdRestore->click();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  EXPECT_TRUE(restoredSeen);
  EXPECT_EQ(bytesOf(ledger::kRecurringFile), atBackup);
  EXPECT_EQ(rows(*w).size(), 2);
  screenshot("3-restored");
  main.mnuUndo->trigger();
  EXPECT_EQ(bytesOf(ledger::kRecurringFile), later);
  screenshot("4-undone");
}

// "この時点に戻す" is offered only for a backup that can be read: while one listed as "読めません"
// is chosen the button is disabled and the line beside it says why.
TEST_F(BackupWindowTest, AnUnreadableBackupCannotBeChosenForARestoreAndTheWindowSaysWhy) {
  ASSERT_TRUE(backup::writeBackup(book, folder, 30, QDateTime(QDate(2024, 5, 1), QTime(10, 0))).ok);
  auto writeFile = [&](const QString& name, const QByteArray& bytes) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  writeFile(QStringLiteral("quilmo-20240502-100000.zip"), QByteArray("PK\x03\x04 cut short"));
  writeFile(QStringLiteral("quilmo-20240503-100000.zip"), QByteArray());
  const QList<backup::BackupInfo> listed = backup::listBackups(folder);
  ASSERT_EQ(listed.size(), 3);

  BackupWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.lstBackups->topLevelItemCount(), 3);
  // The list's rows, newest first, and whether each can be restored.
  const struct {
    const char* made;
    bool readable;
  } rows[] = {{"2024/05/03 10:00:00", false}, {"2024/05/02 10:00:00", false}, {"2024/05/01 10:00:00", true}};
  // The window opens on the newest, then each row is chosen in turn, and the newest again.
  for (int row : {0, 1, 2, 0}) {
    if (w.lstBackups->currentItem() != w.lstBackups->topLevelItem(row))
      w.lstBackups->setCurrentItem(w.lstBackups->topLevelItem(row));
    const QTreeWidgetItem* item = w.lstBackups->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), QString::fromUtf8(rows[row].made));
    EXPECT_EQ(item->text(2) == QStringLiteral("読めません"), !rows[row].readable) << row;
    EXPECT_EQ(w.cmdRestore->isEnabled(), rows[row].readable) << row;
    ASSERT_EQ(listed[row].problem.isEmpty(), rows[row].readable) << row;
    EXPECT_EQ(w.lblRestoreNote->text(), rows[row].readable ? QString()
                                                             : QStringLiteral("このバックアップは読めないため戻せません（%1）")
                                                                   .arg(listed[row].problem))
        << row;
    EXPECT_EQ(w.lblRestoreNote->isVisible(), !rows[row].readable) << row;
  }
}

TEST_F(BackupWindowTest, ClosingTheMainWindowBacksUpAChangedBookAndAFailureIsOneMessage) {
  {
    MainWindow main(book);
    main.close();
  }
  ASSERT_EQ(backup::listBackups(folder).size(), 1);
  EXPECT_EQ(backup::loadSettings(book).lastAutomatic, backup::listBackups(folder).first().fileName);
  {
    MainWindow main(book);
    main.close();  // nothing changed since
  }
  EXPECT_EQ(backup::listBackups(folder).size(), 1);
  {
    ledger::Operation op(book, QStringLiteral("変更"));
    ASSERT_TRUE(ledger::writeBytes(book, ledger::kRecurringFile, crlf({QStringLiteral("家賃,2,90000")})).ok);
  }
  backup::setZipWriteHook([](const QString&) { return false; });
  messages.clear();
  {
    MainWindow main(book);
    main.show();
    main.close();
    EXPECT_FALSE(main.isVisible());  // the program still ends
  }
  backup::setZipWriteHook({});
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("バックアップを %1 に書けませんでした（").arg(QDir::toNativeSeparators(folder))))
      << messages[0].toStdString();
  EXPECT_EQ(backup::listBackups(folder).size(), 1);
}

}  // namespace
