#pragma once
// The commands whose work needs libarchive or libofx (backup, backups, restore, import) run in a
// module, "quilmo-cli-exchange.so", loaded only when one of them runs: loading those libraries
// took longer than the rest of a report's start, so the other commands start without them. A
// program that links the module's code in (the tests) runs them directly.
#include "cli/command.h"

namespace cli {

enum ExchangeCommand { kBackup, kBackups, kRestore, kImport };

// Runs `command` in the module, loading it the first time. A module that cannot be loaded is
// told on standard error: exit 2.
int runInExchangeModule(ExchangeCommand command, const ledger::Book& book, const QCommandLineParser& options,
                        Output& output);

// A command's `run` that runs it in the module.
template <ExchangeCommand C>
int runInExchange(const ledger::Book& book, const QCommandLineParser& options, Output& output) {
  return runInExchangeModule(C, book, options, output);
}

// The commands' work, in the module (backup_run.cpp, import_run.cpp).
int runBackup(const ledger::Book& book, const QCommandLineParser& options, Output& output);
int runBackups(const ledger::Book& book, const QCommandLineParser& options, Output& output);
int runRestore(const ledger::Book& book, const QCommandLineParser& options, Output& output);
int runImport(const ledger::Book& book, const QCommandLineParser& options, Output& output);

}  // namespace cli

// The module's one entry point: runs `command` (an ExchangeCommand).
extern "C" int quilmo_cli_exchange_run(int command, const ledger::Book& book, const QCommandLineParser& options,
                                       cli::Output& output);
