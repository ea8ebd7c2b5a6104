// The other windows of entry/otherwindows.h as the module (or a program linking them in) gives
// them to the main window.
#include <QWidget>

#include "backup/frmBackup.h"
#include "entry/otherwindows.h"
#include "import/frmImport.h"
#include "import/importview_logic.h"
#include "platform/windows.h"
#include "report/frmForm1.h"
#include "yearview/frmYear.h"

namespace {

class Windows final : public entry::OtherWindows {
 public:
  QWidget* openReport(QWidget* main, const ledger::Book& book) override {
    if (platform::raiseOpen<Form1>(main)) return nullptr;
    return new Form1(book, main);
  }

  QWidget* openYear(QWidget* main, const ledger::Book& book, std::optional<ledger::YearMonth> month) override {
    for (frmYear* open : main->findChildren<frmYear*>(Qt::FindDirectChildrenOnly)) {
      if (!open->isVisible()) continue;  // closed, waiting to be deleted
      open->showMonth(month);
      open->raise();
      open->activateWindow();
      return nullptr;
    }
    return new frmYear(book, month, main);
  }

  void tellYearWindows(QWidget* main) override {
    for (frmYear* open : main->findChildren<frmYear*>(Qt::FindDirectChildrenOnly))
      if (open->isVisible()) open->bookChanged();
  }

  QWidget* openBackup(QWidget* main, const ledger::Book& book, std::function<void()> restored) override {
    if (platform::raiseOpen<frmBackup>(main)) return nullptr;
    auto* w = new frmBackup(book, main);
    QObject::connect(w, &frmBackup::restored, main, std::move(restored));
    return w;
  }

  QWidget* openImport(QWidget* main, const ledger::Book& book, const QString& account,
                      std::optional<ledger::YearMonth> shown, Imported imported) override {
    if (platform::raiseOpen<frmImport>(main)) return nullptr;
    auto* w = new frmImport(book, main);
    w->selectAccount(account);
    QObject::connect(w, &frmImport::imported, main,
                     [imported = std::move(imported), shown](const QString& to, const QList<ledger::YearMonth>& months) {
                       imported(to, importing::monthToShow(months, shown));
                     });
    return w;
  }

  void tellImportWindows(QWidget* main) override {
    for (frmImport* f : main->findChildren<frmImport*>(Qt::FindDirectChildrenOnly))
      if (f->isVisible()) f->bookChanged();
  }

  void backupAtQuit(QWidget* main, const ledger::Book& book) override { backup::backupAtQuit(main, book); }
};

}  // namespace

extern "C" Q_DECL_EXPORT entry::OtherWindows* quilmo_other_windows() {
  static Windows windows;
  return &windows;
}
