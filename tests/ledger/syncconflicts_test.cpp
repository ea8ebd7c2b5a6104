// Copies that file-sync tools leave beside a book's files are named, and are never the book's data.
#include "common/testsupport.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"
#include "ledger/syncconflicts.h"

using namespace ledger;

// Each conflict name carries a marker such as .sync-conflict-, (conflicted copy …), _conflict-,
// SFConflict or .Conflict.; an ordinary data name, or one that merely starts with the word
// conflict, is not a conflict copy.
TEST(SyncConflictNames, TheNamesSyncToolsGiveConflictingCopies) {
  const struct {
    const char* name;
    bool conflict;
  } cases[] = {
      {"G002405.sync-conflict-20240512-101500-ABCDEFG.d20", true},   // Syncthing
      {"口座名 (conflicted copy 2024-05-12).dat", true},             // Dropbox
      {"menuna (Taro's conflicted copy 2024-05-12).dat", true},      // Dropbox, another computer
      {"Z00 (conflicted copy 2024-05-12 101500)", true},             // Nextcloud
      {"yosan_conflict-20240512-101500.d20", true},                  // ownCloud
      {"G002405 (SFConflict taro@example.com 2024-05-12-10-15-00).d20", true},  // Seafile
      {"ikaktu.Conflict.txt", true},                                 // Resilio
      {"G002405.d20", false},
      {"口座名.dat", false},
      {"conflict-notes.txt", false},
      {"file.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSyncConflictName(QString::fromUtf8(c.name)), c.conflict) << c.name;
}

class SyncConflictTest : public DataDirTest {};

TEST_F(SyncConflictTest, TheBookNamesItsConflictCopiesAndReadsOnlyItsOwnFiles) {
  writeLinesCrLf("口座名.dat", {"銀行"});
  writeLinesCrLf("G002405.d20", {"0501繰越,1,1000"});
  // This copy of the May file holds a different carry-over, so reading it as data would change the
  // book's balance.
  writeLinesCrLf("G002405.sync-conflict-20240512-101500-ABCDEFG.d20", {"0501繰越,1,9999"});
  writeLinesCrLf("口座名 (conflicted copy 2024-05-12).dat", {"別の銀行"});
  // Only the two copies are listed, not the ordinary month and account-name files beside them.
  EXPECT_EQ(syncConflictCopies(book), (QStringList{"G002405.sync-conflict-20240512-101500-ABCDEFG.d20",
                                                    "口座名 (conflicted copy 2024-05-12).dat"}));
  // Not one of the book's data files.
  for (const QString& n : syncConflictCopies(book)) EXPECT_FALSE(isDataFileName(n)) << n.toStdString();
  // Opening the folder puts each copy's name on its own indented line of the message, between a
  // fixed heading and fixed advice.
  const entry::OpenedBook opened = entry::openBookFolder(book.folder());
  EXPECT_EQ(opened.syncConflictMessage,
            "帳簿のフォルダーに、ファイル同期ツールが作った競合コピーがあります:\n"
            "  G002405.sync-conflict-20240512-101500-ABCDEFG.d20\n"
            "  口座名 (conflicted copy 2024-05-12).dat\n"
            "これらは帳簿のデータとしては読みません。それぞれ元のファイルと見比べて残したい行を入力し直し、"
            "競合コピーは削除するか帳簿のフォルダーの外へ移してください。");
  // Once both copies are gone, the same folder opens with an empty message.
  QFile::remove(path("G002405.sync-conflict-20240512-101500-ABCDEFG.d20"));
  QFile::remove(path("口座名 (conflicted copy 2024-05-12).dat"));
  EXPECT_TRUE(entry::openBookFolder(book.folder()).syncConflictMessage.isEmpty());
}
