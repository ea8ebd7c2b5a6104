#pragma once
// The backup window "バックアップ": the backup folder and how many backups are kept, "今すぐ
// バックアップ", the list of backups (date and time, size, number of files) and "この時点に戻す",
// which asks first and then restores the chosen backup as one action that "元に戻す" takes back.
// The work is backup/backup_logic.h.
#include <QDialog>
#include <functional>

#include "ledger/book.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class BackupWindow : public QDialog {
  Q_OBJECT
 public:
  explicit BackupWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // Reads the list of backups again.
  void fillList();
  // The chosen backup: "この時点に戻す" is enabled when it can be read, otherwise the line beside the
  // button says why not.
  void showChosen();
  // "参照...": chooses the backup folder.
  void cmdFolder_Click();
  // "今すぐバックアップ": writes a backup now.
  void cmdBackupNow_Click();
  // "この時点に戻す": restores the chosen backup after asking.
  void cmdRestore_Click();

  // Asks the user a yes-or-no question (a message box; tests replace it).
  std::function<bool(QWidget*, const QString&)> confirm;

  // Controls, named as their objectName.
  QLineEdit* txtFolder = nullptr;
  QPushButton* cmdFolder = nullptr;
  QSpinBox* spnKeep = nullptr;
  QPushButton* cmdBackupNow = nullptr;
  QTreeWidget* lstBackups = nullptr;
  QPushButton* cmdRestore = nullptr;
  QLabel* lblRestoreNote = nullptr;  // beside cmdRestore: why the chosen backup cannot be restored
  QPushButton* cmdClose = nullptr;
  QLabel* lblStatus = nullptr;

 signals:
  // The book's files were replaced by a restore: the other windows read them again.
  void restored();

 private:
  void saveSettings();
  ledger::Book book_;
};

namespace backup {
// At the program's end: writes the automatic backup when the book changed since the newest
// backup (backupAfterChange), remembering it as the day's automatic backup; a backup that cannot
// be written is told in one message and the program still ends.
void backupAtQuit(QWidget* parent, const ledger::Book& book);
}  // namespace backup
