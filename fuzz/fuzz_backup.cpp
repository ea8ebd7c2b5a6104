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
  fuzz::require(content.files.contains(ledger::kAccountListFile));
  fuzz::require(content.files.contains(ledger::kMenuFile));
  for (auto it = content.files.cbegin(); it != content.files.cend(); ++it) {
    const QString& name = it.key();
    fuzz::require(backup::isBackupFileName(name));
    fuzz::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."));
  }
  return 0;
}
