#pragma once
// Shared test support: every test opens a book in its own temporary folder (the process's
// current folder is never changed) with a fixed today, builds the data files it needs with
// their exact bytes, and records the messages the program would show instead of opening
// dialogs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "ledger/book.h"
#include "ledger/yearmonth.h"

// A category menu of the usual 16 lines: income, thirteen spending categories, the two transfer
// lines.
QStringList sixteenLineMenu();

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // For the tests of the store's own primitives (reading, writing, the roll-forward), which run
  // below any user action: their writes need no operation. Every other test keeps the rule
  // that a data file changes only inside an operation.
  void allowWritesOutsideOperations();

  // Sets today's date for the program.
  void setToday(int year, int month, int day);

  // The path of a file of the test's book.
  QString path(const QString& name) const;

  // Writes a file with exactly these bytes.
  void writeBytes(const QString& name, const QByteArray& bytes);
  // Writes a file from UTF-8 source text encoded as CP932, exactly as given (line ends included).
  void writeCp932(const QString& name, const QString& text);
  // Writes lines encoded as CP932, each followed by CR LF.
  void writeLinesCrLf(const QString& name, const QStringList& lines);
  // The bytes of a file (empty when missing).
  QByteArray bytesOf(const QString& name) const;
  // The file decoded from CP932.
  QString textOf(const QString& name) const;
  // The CP932 bytes of lines each followed by CR LF: what a whole file should hold.
  static QByteArray crlf(const QStringList& lines);
  bool exists(const QString& name) const;
  // The file names in the book's folder, sorted.
  QStringList fileNames() const;

  ledger::Book book;           // the test's book, in its temporary folder
  QStringList messages;        // message boxes shown
  int beeps = 0;               // beeps sounded
  QStringList endedWith;       // messages with which the program would have ended
  QStringList questions;       // yes-or-no questions asked
  bool answer = false;         // the answer given to them

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QTemporaryDir> settingsDir_;  // the user's settings (recent books) of this test
  QByteArray savedHome_;                        // HOME before the test, which points it at settingsDir_
};

// The month of two two-digit texts ("24", "05"), as the files name it; a text that names no
// month fails the test that gave it.
inline ledger::YearMonth ym(const QString& yy, const QString& mm) {
  const auto month = ledger::YearMonth::fromTexts(yy, mm);
  if (!month) {
    ADD_FAILURE() << "no month: " << yy.toStdString() << "/" << mm.toStdString();
    return {};
  }
  return *month;
}
