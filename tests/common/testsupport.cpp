/*
 * Implements DataDirTest, the per-test fixture. SetUp gives each test a new temporary book folder,
 * its own settings folder that doubles as HOME, a today of 2024-05-15, and platform hooks that
 * record messages, beeps, end-of-program texts and questions instead of showing them. TearDown
 * undoes each of these in turn. The remaining helpers write a book file as exact bytes or as CP932
 * lines ending in CR LF, and read it back as bytes or decoded text.
 */
#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "platform/messages.h"

QStringList sixteenLineMenu() {
  QStringList m = {QStringLiteral("収入,給料,賞与"), QStringLiteral("食費,パン,米")};
  // Each placeholder name ends with the character n code units after full-width Ａ, giving twelve
  // distinct names for n = 3 to 14.
  for (int n = 3; n <= 14; ++n) m.append(QStringLiteral("支出%1,").arg(QChar(u'Ａ' + n)));
  m.append(QStringLiteral("移動出,引出"));
  m.append(QStringLiteral("移動入,預入"));
  return m;
}

void DataDirTest::SetUp() {
  dir_ = std::make_unique<QTemporaryDir>();
  // An ASSERT failure here returns from SetUp early, and GoogleTest then skips the test body.
  ASSERT_TRUE(dir_->isValid());
  book = ledger::Book::at(dir_->path());
  // Each test has settings of its own, so that tests running side by side do not share them.
  settingsDir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(settingsDir_->isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_->path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_->path());
  // The home folder too (where the backups go by default), so that no test writes in the user's.
  savedHome_ = qgetenv("HOME");
  // HOME is saved first, so TearDown can put back the value the process started with.
  qputenv("HOME", QFile::encodeName(settingsDir_->path()));
  setToday(2024, 5, 15);
  platform::Hooks hooks;
  hooks.message = [this](QWidget*, const QString& text, bool) { messages.append(text); };
  hooks.beep = [this] { ++beeps; };
  hooks.endProgram = [this](QWidget*, const QString& text) { endedWith.append(text); };
  hooks.ask = [this](QWidget*, const QString& text) {
    questions.append(text);
    // The answer is read when the question is asked, so a test can change it between calls.
    return answer;
  };
  platform::setHooks(hooks);
}

void DataDirTest::TearDown() {
  platform::clearHooks();
  ledger::setToday(std::nullopt);
  ledger::setReadOnly(book, false);
  // Reads the environment variable that main sets, which undoes any allowWritesOutsideOperations
  // call made during the test.
  ledger::setOperationsRequired(qEnvironmentVariableIntValue("QUILMO_REQUIRE_OPERATION") != 0);
  book = ledger::Book();
  // The book is reset before its temporary folder is deleted.
  dir_.reset();
  qputenv("HOME", savedHome_);
}

void DataDirTest::allowWritesOutsideOperations() { ledger::setOperationsRequired(false); }

void DataDirTest::setToday(int year, int month, int day) { ledger::setToday(QDate(year, month, day)); }

QString DataDirTest::path(const QString& name) const { return book.filePath(name); }

void DataDirTest::writeBytes(const QString& name, const QByteArray& bytes) {
  QFile f(path(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

void DataDirTest::writeCp932(const QString& name, const QString& text) {
  QByteArray bytes;
  ASSERT_TRUE(ledger::encodeCp932(text, &bytes));
  writeBytes(name, bytes);
}

void DataDirTest::writeLinesCrLf(const QString& name, const QStringList& lines) { writeBytes(name, crlf(lines)); }

QByteArray DataDirTest::bytesOf(const QString& name) const {
  QFile f(path(name));
  // A missing or unreadable file gives empty bytes, which compare unequal to any file that has
  // content.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

QString DataDirTest::textOf(const QString& name) const {
  QString text;
  ledger::decodeCp932(bytesOf(name), &text);
  return text;
}

QByteArray DataDirTest::crlf(const QStringList& lines) {
  QString text;
  for (const QString& l : lines) text += l + QStringLiteral("\r\n");
  QByteArray bytes;
  ledger::encodeCp932(text, &bytes);
  return bytes;
}

bool DataDirTest::exists(const QString& name) const { return QFile::exists(path(name)); }

QStringList DataDirTest::fileNames() const {
  // Only plain files are listed: hidden files and folders such as the journal folder are left out,
  // and the names are sorted.
  QStringList names = QDir(book.folder()).entryList(QDir::Files);
  names.sort();
  return names;
}
