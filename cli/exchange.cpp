/*
 * Loads quilmo-cli-exchange.so the first time an exchange command runs and passes each command, as
 * its ExchangeCommand number, to the module's one entry point. The entry pointer is kept in a
 * static, so later calls skip the lookup.
 */
#include "cli/exchange.h"

#include "platform/loadmodule.h"

namespace cli {

int runInExchangeModule(ExchangeCommand command, const ledger::Book& book, const QCommandLineParser& options,
                        Output& output) {
  using EntryPoint = int (*)(int, const ledger::Book&, const QCommandLineParser&, Output&);
  static EntryPoint entry = nullptr;
  if (!entry) {
    QString problem;
    entry = reinterpret_cast<EntryPoint>(platform::moduleEntry("quilmo-cli-exchange.so", "quilmo_cli_exchange_run", &problem));
    if (!entry) {
      say(output.err, problem);
      return kCannotRun;
    }
  }
  return entry(command, book, options, output);
}

}  // namespace cli
