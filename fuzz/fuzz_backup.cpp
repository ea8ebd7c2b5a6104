// The reading of a backup ZIP over any bytes: libarchive reads the archive, the checks of its
// entry names decide whether a restore may write them. Whatever the bytes, every name it accepts
// must be a bare data-file name of the book.
#include <QTemporaryFile>

#include "backup/backup_logic.h"
#include "fuzz/fuzz_common.h"
#include "ledger/datastore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(fuzz::bytes(data, size));
  file.close();
  const backup::ArchiveContent content = backup::readBackup(file.fileName());
  fuzz::require(content.ok || !content.problem.isEmpty());
  if (!content.ok) return 0;
  // The book's names match without regard to letter case ("MENUNA.DAT" is the menu too).
  bool accounts = false, menu = false;
  for (auto it = content.files.cbegin(); it != content.files.cend(); ++it) {
    accounts = accounts || it.key().compare(ledger::kAccountListFile, Qt::CaseInsensitive) == 0;
    menu = menu || it.key().compare(ledger::kMenuFile, Qt::CaseInsensitive) == 0;
  }
  fuzz::require(accounts && menu);
  for (auto it = content.files.cbegin(); it != content.files.cend(); ++it) {
    const QString& name = it.key();
    fuzz::require(backup::isBackupFileName(name));
    fuzz::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."));
  }
  return 0;
}
