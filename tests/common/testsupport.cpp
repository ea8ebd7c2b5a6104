#include "common/testsupport.h"

#include <QDir>
#include <QFile>

#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "platform/messages.h"

QStringList sixteenLineMenu() {
  QStringList m = {QStringLiteral("収入,給料,賞与"), QStringLiteral("食費,パン,米")};
  for (int n = 3; n <= 14; ++n) m.append(QStringLiteral("支出%1,").arg(QChar(u'Ａ' + n)));
  m.append(QStringLiteral("移動出,引出"));
  m.append(QStringLiteral("移動入,預入"));
  return m;
}

void DataDirTest::SetUp() {
  previousDir_ = QDir::currentPath();
  dir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir_->isValid());
  ASSERT_TRUE(QDir::setCurrent(dir_->path()));
  setToday(2024, 5, 15);
  platform::Hooks hooks;
  hooks.message = [this](QWidget*, const QString& text, bool) { messages.append(text); };
  hooks.beep = [this] { ++beeps; };
  hooks.endProgram = [this](QWidget*, const QString& text) { endedWith.append(text); };
  platform::setHooks(hooks);
}

void DataDirTest::TearDown() {
  platform::clearHooks();
  ledger::setToday(std::nullopt);
  ledger::setReadOnly(false);
  QDir::setCurrent(previousDir_);
  dir_.reset();
}

void DataDirTest::setToday(int year, int month, int day) { ledger::setToday(QDate(year, month, day)); }

void DataDirTest::writeBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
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
  QFile f(name);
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

bool DataDirTest::exists(const QString& name) const { return QFile::exists(name); }

QStringList DataDirTest::fileNames() const {
  QStringList names = QDir::current().entryList(QDir::Files);
  names.sort();
  return names;
}
