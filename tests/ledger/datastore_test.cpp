/*
 * Tests for the ledger data store: finding file names regardless of letter case, writing text as
 * CP932 with CRLF line ends and reading it back, leaving the existing file as it was when a write
 * fails or cannot be encoded, and the edge cases of line splitting and CP932 decoding. The
 * fixture's helpers such as writeLinesCrLf, writeBytes and bytesOf handle files directly, so each
 * test checks the bytes on disk apart from the store.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/testsupport.h"
#include "ledger/datastore.h"

using namespace ledger;

class DataStoreTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // Store writes are refused outside an operation in test builds, and these tests call
    // writeLines and appendLines bare, so the rule is lifted after the base setup.
    allowWritesOutsideOperations();
  }
};

TEST_F(DataStoreTest, NamesMatchWithoutRegardToLetterCase) {
  writeLinesCrLf("G012403.D20", {"0301繰越,1,5"});
  EXPECT_TRUE(fileExists(book, "G012403.d20"));
  // resolveName gives the name as it is on disk, not as it was asked for.
  EXPECT_EQ(resolveName(book, "g012403.d20"), "G012403.D20");
  ASSERT_TRUE(writeLines(book, "G012403.d20", {"0301繰越,1,7"}).ok);
  // The existing file was replaced, not joined by a second one.
  EXPECT_EQ(fileNames(), QStringList{"G012403.D20"});
  EXPECT_EQ(bytesOf("G012403.D20"), crlf({"0301繰越,1,7"}));
}

TEST_F(DataStoreTest, AFileCreatedBehindTheStoresBackIsFound) {
  EXPECT_FALSE(fileExists(book, "z05"));
  writeLinesCrLf("Z05", {" 1 "});  // written directly, as another program would
  EXPECT_TRUE(fileExists(book, "z05"));
}

TEST_F(DataStoreTest, JapaneseNamesAndContentAreCp932WithCrLf) {
  ASSERT_TRUE(writeLines(book, kAccountListFile, {"銀行", "ｶｰﾄﾞ"}).ok);
  // Every line, the last one included, ends in CRLF in the expected bytes.
  EXPECT_EQ(bytesOf(QString::fromUtf8("口座名.dat")), QByteArray("\x8b\xe2\x8d\x73\r\n\xb6\xb0\xc4\xde\r\n"));
  const FileLines lines = readLines(book, kAccountListFile);
  ASSERT_TRUE(lines.ok);
  EXPECT_EQ(lines.lines, (QStringList{"銀行", "ｶｰﾄﾞ"}));
}

TEST_F(DataStoreTest, TextThatCp932CannotHoldIsRefusedAndTheFileKept) {
  writeLinesCrLf("menuna.dat", {"食費,米"});
  // A character CP932 cannot hold fails the whole write before the file is touched, and the error
  // names the file.
  const WriteResult w = writeLines(book, "menuna.dat", {QString::fromUtf8("食費,😀")});
  EXPECT_FALSE(w.ok);
  EXPECT_TRUE(w.error.contains("menuna.dat"));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf({"食費,米"}));
  EXPECT_EQ(firstUnencodable(QString::fromUtf8("a😀b")), QString::fromUtf8("😀"));
  // firstUnencodable gives the first character that cannot be encoded, or empty text when every
  // character can, as the full-width tilde, circled digit and half-width kana here can.
  EXPECT_TRUE(firstUnencodable(QString::fromUtf8("繰越～①ｱ")).isEmpty());
}

TEST_F(DataStoreTest, AppendAddsAllLinesAtTheEndOrCreatesTheFile) {
  ASSERT_TRUE(appendLines(book, "G002405.D20", {"0501繰越,1,0"}).ok);
  // The lower-case name reaches the upper-case file, and both lines are added after the first in
  // their given order.
  ASSERT_TRUE(appendLines(book, "g002405.d20", {"0502a,3, 1", "0503b,3, 2"}).ok);
  EXPECT_EQ(fileNames(), QStringList{"G002405.D20"});
  EXPECT_EQ(bytesOf("G002405.D20"), crlf({"0501繰越,1,0", "0502a,3, 1", "0503b,3, 2"}));
}

TEST_F(DataStoreTest, AFailedWriteNamesTheFileAndLeavesWhatWasThere) {
  // A folder where the file should be: the replacement cannot be put in place.
  ASSERT_TRUE(QDir(book.folder()).mkpath("Z00/keep"));
  const WriteResult w = writeLines(book, "Z00", {" 6 "});
  EXPECT_FALSE(w.ok);
  EXPECT_TRUE(w.error.contains("Z00"));
  // The folder and its contents survive the failed write.
  EXPECT_TRUE(QDir(path("Z00/keep")).exists());
  // No half-written temporary file is left beside it.
  EXPECT_EQ(fileNames(), QStringList{});
}

TEST_F(DataStoreTest, SplitLinesTakesCrLfAndBareLineEnds) {
  // CRLF, a lone LF and a lone CR each end one line.
  EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(splitLines("a\r\n"), QStringList{"a"});
  // A final line end closes the last line and does not start an empty one, so one trailing CRLF
  // gives one line and two give a line plus an empty one.
  EXPECT_EQ(splitLines("a\r\n\r\n"), (QStringList{"a", ""}));
  EXPECT_TRUE(splitLines("").isEmpty());
}

TEST_F(DataStoreTest, ATruncatedDoubleByteCharacterIsAReadFailure) {
  // The last byte begins a two-byte character whose second byte is missing.
  writeBytes("x.dat", QByteArray("ab\x82", 3));
  EXPECT_FALSE(readText(book, "x.dat").ok);
}

TEST(Cp932Decoding, RefusesBytesThatAreNotWholeCharacters) {
  struct Case {
    QByteArray bytes;
    bool ok;
    QString text;
  };
  const Case cases[] = {
      {QByteArray("abc"), true, "abc"},
      {QByteArray("\x82\xa0\r\n"), true, "あ\r\n"},
      {QByteArray("abc\x82"), false, {}},
      {QByteArray("abc\xe0"), false, {}},
      {QByteArray("\x81\x20"), false, {}},
      {QByteArray("a\x82\xa0\x82"), false, {}},
      {QByteArray(""), true, ""},
  };
  for (const Case& c : cases) {
    QString text = "unchanged";
    // decodeCp932 returns whether the bytes were whole characters, and the hex of each case's
    // bytes names the case that fails.
    EXPECT_EQ(ledger::decodeCp932(c.bytes, &text), c.ok) << c.bytes.toHex().constData();
    // On failure the output string keeps what it held; on success it is overwritten, even with
    // empty text for empty bytes.
    EXPECT_EQ(text, c.ok ? c.text : QString("unchanged")) << c.bytes.toHex().constData();
  }
}
