/*
 * Ties the window's controls to backup/backup_logic.h: the folder and the kept number are saved to
 * the book's settings whenever they are edited, and each action reads the settings back with
 * loadSettings before calling writeBackup or restore. After every write or restore the list is
 * filled again from the folder, and the chosen row decides whether "この時点に戻す" is enabled. Each row
 * carries the backup's path and its refusal text, so choosing a row never reads the ZIP again.
 * backupAtQuit, also here, does the automatic backup at the program's end without the window.
 */
#include "backup/backupwindow.h"

#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "backup/backup_logic.h"
#include "ledger/datastore.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

namespace {
// The list items' data: why the backup cannot be restored (empty when it can).
constexpr int kRefusalRole = Qt::UserRole + 1;
}  // namespace

BackupWindow::BackupWindow(const ledger::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setObjectName(QStringLiteral("frmBackup"));
  setWindowTitle(QStringLiteral("バックアップ"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  // Only a Yes answer counts as consent; No or closing the box refuses.
  confirm = [](QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("バックアップ"), text) == QMessageBox::Yes;
  };

  const backup::Settings settings = backup::loadSettings(book_);
  txtFolder = named<QLineEdit>("txtFolder", QDir::toNativeSeparators(settings.folder));
  txtFolder->setMinimumWidth(360);
  cmdFolder = named<QPushButton>("cmdFolder", QStringLiteral("参照..."));
  spnKeep = named<QSpinBox>("spnKeep");
  // QSpinBox::setValue clamps to this range, so a stored keep of 0 shows and is later saved as 1.
  // The valueChanged connection is made only after this value is set, so opening the window saves
  // nothing.
  spnKeep->setRange(1, 999);
  spnKeep->setValue(settings.keep);
  cmdBackupNow = named<QPushButton>("cmdBackupNow", QStringLiteral("今すぐバックアップ"));
  lstBackups = named<QTreeWidget>("lstBackups");
  lstBackups->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("大きさ"), QStringLiteral("ファイル数")});
  lstBackups->setRootIsDecorated(false);
  lstBackups->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lstBackups->setMinimumHeight(220);
  cmdRestore = named<QPushButton>("cmdRestore", QStringLiteral("この時点に戻す"));
  lblRestoreNote = named<QLabel>("lblRestoreNote");
  lblRestoreNote->setWordWrap(true);
  cmdClose = named<QPushButton>("cmdClose", QStringLiteral("閉じる"));
  lblStatus = named<QLabel>("lblStatus");
  lblStatus->setWordWrap(true);
  // With no auto-default button, Enter, which finishes editing the folder, does not also press a
  // button such as 今すぐバックアップ.
  for (QPushButton* b : {cmdFolder, cmdBackupNow, cmdRestore, cmdClose}) b->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("保存先フォルダー")), 0, 0);
  grid->addWidget(txtFolder, 0, 1);
  grid->addWidget(cmdFolder, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("保存する数")), 1, 0);
  auto* keepRow = new QHBoxLayout;
  keepRow->addWidget(spnKeep);
  keepRow->addStretch(1);
  keepRow->addWidget(cmdBackupNow);
  grid->addLayout(keepRow, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdRestore);
  // The note takes the room between the buttons when it is shown, the stretch when it is not.
  buttons->addWidget(lblRestoreNote, 1);
  buttons->addStretch(0);
  buttons->addWidget(cmdClose);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addWidget(lstBackups, 1);
  outer->addWidget(lblStatus);
  outer->addLayout(buttons);

  connect(cmdFolder, &QPushButton::clicked, this, &BackupWindow::cmdFolder_Click);
  connect(cmdBackupNow, &QPushButton::clicked, this, &BackupWindow::cmdBackupNow_Click);
  connect(cmdRestore, &QPushButton::clicked, this, &BackupWindow::cmdRestore_Click);
  connect(lstBackups, &QTreeWidget::currentItemChanged, this, &BackupWindow::showChosen);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  // Typing another folder lists that folder's backups at once.
  connect(txtFolder, &QLineEdit::editingFinished, this, [this] {
    saveSettings();
    fillList();
  });
  // Only saved: backups beyond the new number are pruned by the next write, not here.
  connect(spnKeep, &QSpinBox::valueChanged, this, [this] { saveSettings(); });
  fillList();
  resize(560, 420);
}

void BackupWindow::saveSettings() {
  // Loaded first so that lastAutomatic, which this window does not show, is kept. An empty field
  // saves the default folder.
  backup::Settings s = backup::loadSettings(book_);
  s.folder = QDir::fromNativeSeparators(txtFolder->text().trimmed());
  if (s.folder.isEmpty()) s.folder = backup::defaultFolder(book_);
  s.keep = spnKeep->value();
  backup::saveSettings(book_, s);
}

void BackupWindow::fillList() {
  lstBackups->clear();
  const QString folder = QDir::fromNativeSeparators(txtFolder->text().trimmed());
  for (const backup::BackupInfo& b : backup::listBackups(folder)) {
    auto* item = new QTreeWidgetItem(lstBackups);
    // A second backup in the same second, quilmo-20240501-100000-2.zip, shows as "2024/05/01
    // 10:00:00 (2)".
    item->setText(0, b.made.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) +
                         (b.sequence > 1 ? QStringLiteral(" (%1)").arg(b.sequence) : QString()));
    // Rounds up to whole kilobytes: 1 byte and 1024 bytes both show 1 KB, 1025 bytes 2 KB, 0 bytes
    // 0 KB. The C locale gives the same digits whatever the system language.
    item->setText(1, QStringLiteral("%1 KB").arg(QLocale::c().toString((b.size + 1023) / 1024)));
    item->setText(2, b.problem.isEmpty() ? QString::number(b.files) : QStringLiteral("読めません"));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, Qt::UserRole, b.path);
    // Worked out once per fill, so that showChosen only reads it.
    item->setData(0, kRefusalRole, backup::restoreRefusal(b));
    item->setToolTip(0, b.problem.isEmpty() ? b.fileName : b.problem);
  }
  // The list is newest first, so the newest backup is chosen. showChosen is called even with an
  // empty list, which then disables the restore button.
  if (lstBackups->topLevelItemCount() > 0) lstBackups->setCurrentItem(lstBackups->topLevelItem(0));
  showChosen();
}

void BackupWindow::showChosen() {
  const QTreeWidgetItem* item = lstBackups->currentItem();
  const QString refusal = item ? item->data(0, kRefusalRole).toString() : QString();
  cmdRestore->setEnabled(item && refusal.isEmpty());
  lblRestoreNote->setText(refusal);
  lblRestoreNote->setVisible(!refusal.isEmpty());
}

void BackupWindow::cmdFolder_Click() {
  const QString chosen = platform::chooseFolder(this, QStringLiteral("バックアップの保存先"), txtFolder->text());
  // An empty result is a cancelled chooser: nothing is saved or refilled.
  if (chosen.isEmpty()) return;
  txtFolder->setText(QDir::toNativeSeparators(chosen));
  saveSettings();
  fillList();
}

void BackupWindow::cmdBackupNow_Click() {
  // Saving and then loading makes the write use the folder as typed, or the default folder when
  // the field is empty.
  saveSettings();
  const backup::Settings s = backup::loadSettings(book_);
  const backup::BackupResult r = backup::writeBackup(book_, s.folder, s.keep, QDateTime::currentDateTime());
  fillList();
  if (!r.ok) {
    // Cleared so that an earlier success does not stay beside the error message.
    lblStatus->clear();
    platform::message(this, r.message, true);
    return;
  }
  lblStatus->setText(r.message);
}

void BackupWindow::cmdRestore_Click() {
  QTreeWidgetItem* item = lstBackups->currentItem();
  if (!item) {
    platform::message(this, QStringLiteral("戻すバックアップを一覧から選んでください"), true);
    return;
  }
  // When this returns true, nothing is asked and nothing is written.
  if (platform::refuseWhileReadOnly(book_, this)) return;
  const QString zip = item->data(0, Qt::UserRole).toString();
  const QString question =
      QStringLiteral("帳簿のデータファイルを %1 の時点のものにします。\n今の状態は先にバックアップし、"
                     "「元に戻す」で戻す前に戻せます。よろしいですか？")
          .arg(item->text(0));
  if (!confirm(this, question)) return;
  saveSettings();
  const backup::Settings s = backup::loadSettings(book_);
  const backup::RestoreResult r = backup::restore(book_, zip, s.folder, s.keep, QDateTime::currentDateTime());
  fillList();
  // Sent whenever data files changed, even when the result is not ok, so other windows never show
  // files that are gone.
  if (r.changed) emit restored();
  // Full success needs both the restore and the backup of the state before it.
  if (r.ok && r.before.ok) {
    lblStatus->setText(r.message);
    return;
  }
  // A refusal, a failed write, or the backup of the state before that could not be written.
  lblStatus->setText(r.ok ? r.message.section(QLatin1Char('\n'), 0, 0) : QString());
  platform::message(this, r.message, true);
}

namespace backup {

void backupAtQuit(QWidget* parent, const ledger::Book& book) {
  // A null or read-only book gets no automatic backup.
  if (book.isNull() || ledger::isReadOnly(book)) return;
  Settings s = loadSettings(book);
  const AutomaticResult r = backupAfterChange(book, s.folder, s.keep, QDateTime::currentDateTime(), s.lastAutomatic);
  if (r.kind == AutomaticResult::Written) {
    // Remembered so that a later call on the same day can remove this backup as superseded;
    // NotNeeded leaves the settings as they were.
    s.lastAutomatic = r.backup.fileName;
    saveSettings(book, s);
  } else if (r.kind == AutomaticResult::Failed) {
    platform::message(parent, r.backup.message, true);
  }
}

}  // namespace backup
