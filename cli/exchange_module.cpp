// The entry point of the module of cli/exchange.h.
#include "cli/exchange.h"

extern "C" Q_DECL_EXPORT int quilmo_cli_exchange_run(int command, const ledger::Book& book,
                                                     const QCommandLineParser& options, cli::Output& output) {
  // The int from runInExchangeModule is taken back as an ExchangeCommand; a number outside the
  // four cases falls out of the switch to kCannotRun below.
  switch (command) {
    case cli::kBackup: return cli::runBackup(book, options, output);
    case cli::kBackups: return cli::runBackups(book, options, output);
    case cli::kRestore: return cli::runRestore(book, options, output);
    case cli::kImport: return cli::runImport(book, options, output);
  }
  return cli::kCannotRun;
}
