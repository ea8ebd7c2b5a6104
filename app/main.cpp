// quilmo: a household account book. Usage:
//   quilmo [data-folder]                 works on the data folder (default: the working directory)
//   quilmo --seed-starter data-folder    writes a starter book into an empty data folder
//   quilmo --default-book                works on ~/quilmo-data, made and seeded when new (the
//                                        desktop menu entry starts it so)
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <cstdio>

#include "entry/frmMain.h"
#include "entry/startup_logic.h"
#include "ledger/datastore.h"
#include "ledger/journal.h"
#include "ledger/problems.h"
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

bool enterFolder(const QString& folder) {
  if (QDir::setCurrent(folder)) return true;
  std::fprintf(stderr, "quilmo: cannot use the data folder %s\n", qPrintable(folder));
  return false;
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
  QString text = entry::dataFolderProblem(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
  if (text.isEmpty()) text = QStringLiteral("データフォルダー「%1」を開けません").arg(folder);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("QUILMO"), text, QMessageBox::Ok);
  box.exec();
  return 2;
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
    if (args.size() < 2 || !enterFolder(args[1])) return 2;
    ledger::Problems problems;
    const bool wrote = settings::seedStarterBook(problems);
    if (!problems.empty()) {
      std::fprintf(stderr, "quilmo: %s\n", qPrintable(problems.text()));
      return 1;
    }
    if (wrote) std::printf("quilmo: wrote a starter book into %s\n", qPrintable(QDir::currentPath()));
    return 0;
  }

  // The data folder is entered before anything else reads a file. (Options such as Qt's own
  // "-platform" are left to QApplication.)
  if (args.contains(QStringLiteral("--default-book"))) {
    ledger::Problems problems;
    const QString problem = entry::enterDefaultBook(problems);
    if (!problems.empty()) std::fprintf(stderr, "quilmo: %s\n", qPrintable(problems.text()));
    if (!problem.isEmpty()) {
      std::fprintf(stderr, "quilmo: %s\n", qPrintable(problem));
      return refuseDataFolder(argc, argv, args, entry::defaultDataFolder());
    }
  }
  for (const QString& a : args) {
    if (a.startsWith(QLatin1Char('-'))) continue;
    if (!enterFolder(a)) return refuseDataFolder(argc, argv, args, a);
    break;
  }

  // A folder the program cannot write is opened read-only: the book can be looked at, and
  // every change is refused with one message instead of failing file by file.
  const QString writeProblem = ledger::folderWriteProblem();
  if (!writeProblem.isEmpty()) ledger::setReadOnly(true);

  // Temporary files of writes that a crash or a kill interrupted are of no use to anyone.
  ledger::removeLeftoverTemporaries();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quilmo"));
  chooseJapaneseFont();
  // An action that a crash or a kill cut short is taken back before anything reads the book.
  const ledger::JournalOutcome recovered = ledger::recoverInterrupted();
  if (!recovered.message.isEmpty())
    QMessageBox::warning(nullptr, QStringLiteral("QUILMO Ver 1.5"), recovered.message);
  frmMain w;
  w.show();
  if (!writeProblem.isEmpty()) platform::message(&w, entry::readOnlyStartMessage(writeProblem));
  return app.exec();
}
