// quilmo: a household account book. Usage:
//   quilmo [data-folder]                 works on the data folder (default: the folder it was started in)
//   quilmo --seed-starter data-folder    writes a starter book into an empty data folder
//   quilmo --default-book                works on ~/quilmo-data, made and seeded when new (the
//                                        desktop menu entry starts it so)
//   quilmo --quit-after-first-paint ...  prints "painted" once the main window's first frame is
//                                        on the screen, then quits as the user would (for the
//                                        benchmark of the start, bench/firstpaint.py)
//
// One window per book: a start on a book that a window of the program already shows (in another
// process) brings that window to the front, says so on stdout and ends with 0, before it reads or
// writes anything of the book (platform/bookannouncer.h). With --quit-after-first-paint it does
// the same, so that the benchmark times the start a user gets; it then prints no "painted", as it
// painted nothing. --seed-starter opens no window and is not affected (its writes take the book's
// lock like any other).
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <cstdio>

#include "entry/mainwindow.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/problems.h"
#include "platform/bookannouncer.h"
#include "platform/deferredicons.h"
#include "platform/firstpaint.h"
#include "platform/messages.h"
#include "settings/starterbook_logic.h"

namespace {

void chooseJapaneseFont() {
  const QStringList families = QFontDatabase::families();
  for (const QString& family : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")}) {
    if (families.contains(family)) {
      QFont f(family);
      f.setPointSize(10);
      QApplication::setFont(f);
      return;
    }
  }
}

// Whether a window can be shown: a display to show it on, or a platform named for Qt.
bool canShowWindows(const QStringList& args) {
  if (args.contains(QStringLiteral("-platform"))) return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!qEnvironmentVariableIsEmpty(name)) return true;
  return false;
}

// Tells someone who started the program from the desktop, where no terminal shows the line on
// stderr, why the data folder cannot be used.
int refuseDataFolder(int argc, char* argv[], const QStringList& args, const QString& folder) {
  if (!canShowWindows(args)) return 2;
  QApplication app(argc, argv);
  chooseJapaneseFont();
  QString text = entry::dataFolderProblem(QDir::cleanPath(QDir(folder).absolutePath()));
  if (text.isEmpty()) text = QStringLiteral("データフォルダー「%1」を開けません").arg(folder);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("QUILMO"), text, QMessageBox::Ok);
  box.exec();
  return 2;
}

// Says that the start ended because a window of the program already shows the book.
void tellShownElsewhere(const QString& folder, qint64 pid) {
  const QString shown = QDir::cleanPath(QDir(folder).absolutePath());
  const QString by = pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
  std::printf("quilmo: %s is already open in a window%s; it was brought to the front\n", qPrintable(shown), qPrintable(by));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  const QStringList args = [&] {
    QStringList a;
    for (int i = 1; i < argc; ++i) a.append(QString::fromLocal8Bit(argv[i]));
    return a;
  }();

  if (args.value(0) == QStringLiteral("--seed-starter")) {
    QCoreApplication core(argc, argv);
    const QString folder = args.value(1);
    if (folder.isEmpty() || !entry::dataFolderProblem(folder).isEmpty()) {
      std::fprintf(stderr, "quilmo: cannot use the data folder %s\n", qPrintable(folder));
      return 2;
    }
    const ledger::Book book = ledger::Book::at(folder);
    ledger::Problems problems;
    const bool wrote = settings::seedStarterBook(book, problems);
    if (!problems.empty()) {
      std::fprintf(stderr, "quilmo: %s\n", qPrintable(problems.text()));
      return 1;
    }
    if (wrote) std::printf("quilmo: wrote a starter book into %s\n", qPrintable(book.folder()));
    return 0;
  }

  // The book: the folder named on the command line, the default book, or the folder the program
  // was started in (read once, here). Options such as Qt's own "-platform" are left to
  // QApplication.
  QString folder = QDir::currentPath();
  if (args.contains(QStringLiteral("--default-book"))) {
    ledger::Problems problems;
    const QString problem = entry::prepareDefaultBook(problems);
    if (!problems.empty()) std::fprintf(stderr, "quilmo: %s\n", qPrintable(problems.text()));
    if (!problem.isEmpty()) {
      std::fprintf(stderr, "quilmo: %s\n", qPrintable(problem));
      return refuseDataFolder(argc, argv, args, entry::defaultDataFolder());
    }
    folder = entry::defaultDataFolder();
  }
  for (const QString& a : args) {
    if (a.startsWith(QLatin1Char('-'))) continue;
    folder = a;
    break;
  }

  // A window already shows the book: it comes to the front, and this start ends here.
  if (const platform::Answer answer = platform::askToComeForward(folder); answer.answered) {
    tellShownElsewhere(folder, answer.pid);
    return 0;
  }

  // Checked, cleaned of interrupted writes and recovered before anything reads the book.
  const entry::OpenedBook opened = entry::openBookFolder(folder);
  if (opened.book.isNull()) {
    std::fprintf(stderr, "quilmo: cannot use the data folder %s\n", qPrintable(folder));
    return refuseDataFolder(argc, argv, args, folder);
  }

  QApplication app(argc, argv);
  QApplication::setStyle(new platform::DeferredIconStyle);
  QApplication::setOrganizationName(QStringLiteral("quilmo"));
  QApplication::setApplicationName(QStringLiteral("quilmo"));
  // Qt's own dialogs (choosing a file or a folder, printing) speak Japanese like the rest of the
  // program, where Qt's translations are installed.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  chooseJapaneseFont();
  if (!opened.recoveryMessage.isEmpty())
    QMessageBox::warning(nullptr, QStringLiteral("QUILMO Ver 1.5"), opened.recoveryMessage);
  if (!opened.syncConflictMessage.isEmpty())
    QMessageBox::warning(nullptr, QStringLiteral("QUILMO Ver 1.5"), opened.syncConflictMessage);
  MainWindow w(opened.book);
  // Another start on the same book got its window up first (two starts at once).
  if (w.shownElsewhere()) {
    tellShownElsewhere(opened.book.folder(), 0);
    return 0;
  }
  QObject::connect(&w, &MainWindow::broughtToFront, [] {
    std::fputs("quilmo: another start on this book brought the window to the front\n", stdout);
    std::fflush(stdout);
  });
  if (args.contains(QStringLiteral("--quit-after-first-paint"))) {
    platform::onFirstPaint(&w, [&w] {
      std::fputs("painted\n", stdout);
      std::fflush(stdout);
      w.close();
    });
  }
  w.show();
  if (!opened.writeProblem.isEmpty()) platform::message(&w, entry::readOnlyStartMessage(opened.writeProblem));
  return app.exec();
}
