// The other windows of entry/otherwindows.h as the module (or a program linking them in) gives
// them to the main window.
#include <QWidget>

#include "backup/backupwindow.h"
#include "entry/otherwindows.h"
#include "import/importwindow.h"
#include "phone/phonewindow.h"
#include "import/importview_logic.h"
#include "platform/windows.h"
#include "report/reportwindow.h"
#include "yearview/yearchartswindow.h"

namespace {

// Each open* either brings a window that is already open to the front and returns nullptr, or
// makes a new one parented to main and leaves placing and showing it to the caller.
class Windows final : public entry::OtherWindows {
 public:
  QWidget* openReport(QWidget* main, const ledger::Book& book) override {
    if (platform::raiseOpen<ReportWindow>(main)) return nullptr;
    return new ReportWindow(book, main);
  }

  QWidget* openYear(QWidget* main, const ledger::Book& book, std::optional<ledger::YearMonth> month) override {
    // The first visible year window takes the new month and is raised; a hidden one is skipped, so
    // when only hidden ones exist a new window is made.
    for (YearChartsWindow* open : main->findChildren<YearChartsWindow*>(Qt::FindDirectChildrenOnly)) {
      if (!open->isVisible()) continue;  // closed, waiting to be deleted
      open->showMonth(month);
      open->raise();
      open->activateWindow();
      return nullptr;
    }
    return new YearChartsWindow(book, month, main);
  }

  void tellYearWindows(QWidget* main) override {
    for (YearChartsWindow* open : main->findChildren<YearChartsWindow*>(Qt::FindDirectChildrenOnly))
      if (open->isVisible()) open->bookChanged();
  }

  QWidget* openBackup(QWidget* main, const ledger::Book& book, std::function<void()> restored) override {
    if (platform::raiseOpen<BackupWindow>(main)) return nullptr;
    auto* w = new BackupWindow(book, main);
    // With main as the connection's context, the restore callback is dropped once main is
    // destroyed.
    QObject::connect(w, &BackupWindow::restored, main, std::move(restored));
    return w;
  }

  QWidget* openImport(QWidget* main, const ledger::Book& book, const QString& account,
                      std::optional<ledger::YearMonth> shown, Imported imported) override {
    if (platform::raiseOpen<ImportWindow>(main)) return nullptr;
    auto* w = new ImportWindow(book, main);
    w->selectAccount(account);
    QObject::connect(w, &ImportWindow::imported, main,
                     [imported = std::move(imported), shown](const QString& to, const QList<ledger::YearMonth>& months) {
                       // The window reports every month it wrote; monthToShow narrows them,
                       // together with the month shown when the window opened, to the single
                       // optional month the callback takes.
                       imported(to, importing::monthToShow(months, shown));
                     });
    return w;
  }

  void tellImportWindows(QWidget* main) override {
    for (ImportWindow* f : main->findChildren<ImportWindow*>(Qt::FindDirectChildrenOnly))
      if (f->isVisible()) f->bookChanged();
  }

  QWidget* openPhone(QWidget* main, const ledger::Book& book) override {
    // One window a book, kept when closed so that its server goes on serving.
    for (PhoneWindow* open : main->findChildren<PhoneWindow*>(Qt::FindDirectChildrenOnly)) {
      open->show();
      open->raise();
      open->activateWindow();
      return nullptr;
    }
    return new PhoneWindow(book, main);
  }

  void backupAtQuit(QWidget* main, const ledger::Book& book) override { backup::backupAtQuit(main, book); }
};

}  // namespace

extern "C" Q_DECL_EXPORT entry::OtherWindows* quilmo_other_windows() {
  // A function-local static, so every call returns the same object, which lives until the program
  // exits.
  static Windows windows;
  return &windows;
}
