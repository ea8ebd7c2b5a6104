// Books as values: two books open side by side in one process, each changed, undone and read on
// its own, and the process's current folder never used.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/testsupport.h"
#include "ledger/book.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/rollforward.h"

using namespace ledger;

namespace {

// Reads a file of the given book through that book's own path, so the second book can be checked
// too; a file that does not open reads as empty bytes.
QByteArray fileBytes(const Book& book, const QString& name) {
  QFile f(book.filePath(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesOf(const Book& book) {
  // Hidden files are listed too, so stray temporary files would show up; sorting makes the
  // comparison independent of directory order.
  QStringList names = QDir(book.folder()).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  return names;
}

}  // namespace

class BookTest : public DataDirTest {
 protected:
  // Folder of a second book, separate from the fixture's; QTemporaryDir removes it when the test
  // ends.
  QTemporaryDir otherDir;
};

TEST_F(BookTest, TwoBooksInOneProcessChangeEachWithoutTouchingTheOther) {
  ASSERT_TRUE(otherDir.isValid());
  const Book other = Book::at(otherDir.path());
  // Recorded so the last check can show that neither book changed the process's current folder.
  const QString cwd = QDir::currentPath();
  writeLinesCrLf("G002405.D20", {"0501繰越,1,1000"});
  writeLinesCrLf("Z00", {" 1000 "});

  {
    Operation a(book, QStringLiteral("入力 0510パン"));
    // An operation of the other book runs inside this one without joining it.
    {
      Operation b(other, QStringLiteral("入力 0512米"));
      ASSERT_TRUE(writeLines(other, "G002405.D20", {"0501繰越,1,0", "0512米,2, 500"}).ok);
      Problems problems;
      rollForward(other, "00", ym("24", "05"), problems);
      EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
    }
    ASSERT_TRUE(appendLines(book, "G002405.D20", {"0510パン,2, 198"}).ok);
    Problems problems;
    rollForward(book, "00", ym("24", "05"), problems);
    EXPECT_TRUE(problems.empty()) << problems.text().toStdString();
  }

  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0510パン,2, 198"}));
  // Worked number: the carry-over balance of 1000 less the 198 entered gives 802.
  EXPECT_EQ(bytesOf("Z00"), crlf({" 802 "}));
  EXPECT_EQ(fileBytes(other, "G002405.D20"), crlf({"0501繰越,1,0", "0512米,2, 500"}));
  // The other book starts at 0, and its entry of 500 leaves -500.
  EXPECT_EQ(fileBytes(other, "Z00"), crlf({"-500 "}));
  EXPECT_EQ(filesOf(other), (QStringList{"G002405.D20", "Z00"}));
  EXPECT_EQ(undoName(book), QStringLiteral("入力 0510パン"));
  EXPECT_EQ(undoName(other), QStringLiteral("入力 0512米"));

  // Undo in one book takes back only that book's action.
  ASSERT_TRUE(undoLast(other).ok);
  // The other folder started empty, so undoing its only operation leaves no files at all.
  EXPECT_EQ(filesOf(other), QStringList{});
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,1000", "0510パン,2, 198"}));
  EXPECT_EQ(undoName(book), QStringLiteral("入力 0510パン"));

  // Read-only mode belongs to one book.
  setReadOnly(other, true);
  // Only the other book refuses writes; the next block shows the fixture's book still writes.
  EXPECT_FALSE(writeLines(other, "Z00", {" 1 "}).ok);
  {
    Operation a(book, QStringLiteral("残高"));
    EXPECT_TRUE(writeLines(book, "Z01", {" 1 "}).ok);
  }
  setReadOnly(other, false);

  EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(BookTest, ValuesOfTheSameFolderShareTheRunningOperation) {
  // The trailing "/./" is expected to resolve to the same folder, so the two values compare equal.
  const Book again = Book::at(book.folder() + QStringLiteral("/./"));
  EXPECT_TRUE(again == book);
  EXPECT_EQ(again.folder(), book.folder());
  Operation op(book, QStringLiteral("入力"));
  // The operation opened on one value is seen through the other because both name the same folder.
  EXPECT_TRUE(operationRunning(again));
  EXPECT_TRUE(writeLines(again, "Z00", {" 1 "}).ok);
}

TEST_F(BookTest, NoBookReadsNothingAndWritesNothing) {
  // A default-constructed Book names no folder.
  const Book none;
  EXPECT_TRUE(none.isNull());
  EXPECT_FALSE(readText(none, "Z00").exists);
  EXPECT_FALSE(fileExists(none, "Z00"));
  Operation op(none, QStringLiteral("入力"));
  EXPECT_FALSE(writeLines(none, "Z00", {" 1 "}).ok);
  EXPECT_EQ(fileNames(), QStringList{});
}
