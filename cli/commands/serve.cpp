// quilmo-cli serve: the phone page's server on this book. Its work runs in the module
// quilmo-cli-serve.so (cli/commands/serve_run.cpp), loaded only when serve runs, so that the
// other commands do not load Qt's network libraries.
#include "cli/command.h"
#include "platform/loadmodule.h"

namespace cli {
namespace {

// Help text for both forms of serve: running the server, which can also pair a phone, and the list
// and forget actions, which return at once.
const char kServeHelp[] =
    "使い方: quilmo-cli [-d フォルダー] serve [--port N] [--lan] [--pair 名前]\n"
    "        quilmo-cli [-d フォルダー] serve --phones | --forget ID\n"
    "\n"
    "スマホのブラウザから記録するページを出します（止めるまで動き続けます。Ctrl+C で止まります）。\n"
    "  --port N        待ち受けるポート（既定 8421）\n"
    "  --lan           家のネットワークからも受け付けます（既定はこのパソコンからだけ）\n"
    "  --pair 名前     スマホを登録し、そのスマホで開くアドレスを出力します（秘密の鍵を含みます。\n"
    "                  ほかの人に見せないでください）\n"
    "  --phones        登録したスマホの一覧\n"
    "  --forget ID     スマホの登録を消します（そのスマホからは記録できなくなります）\n"
    "例: quilmo-cli serve --lan --pair 私のスマホ\n";

int runServe(const ledger::Book& book, const QCommandLineParser& options, Output& output) {
  using EntryPoint = int (*)(const ledger::Book&, const QCommandLineParser&, Output&);
  // Looked up once per process and reused by later calls; a failed lookup leaves it null, so the
  // next call tries again.
  static EntryPoint entry = nullptr;
  if (!entry) {
    QString problem;
    // The symbol is cast to the signature of quilmo_cli_serve_run in serve_run.cpp, and the two
    // must stay the same. On failure, problem holds the text shown on standard error.
    entry = reinterpret_cast<EntryPoint>(platform::moduleEntry("quilmo-cli-serve.so", "quilmo_cli_serve_run", &problem));
    if (!entry) {
      say(output.err, problem);
      return kCannotRun;
    }
  }
  return entry(book, options, output);
}

}  // namespace

const Command& serveCommand() {
  // Built on the first call and shared after that. The options carry only value names and no
  // descriptions, because the help comes from kServeHelp.
  static const Command command{QStringLiteral("serve"),
                               kServeHelp,
                               {QCommandLineOption(QStringLiteral("port"), QString(), QStringLiteral("N")),
                                QCommandLineOption(QStringLiteral("lan")),
                                QCommandLineOption(QStringLiteral("pair"), QString(), QStringLiteral("名前")),
                                QCommandLineOption(QStringLiteral("phones")),
                                QCommandLineOption(QStringLiteral("forget"), QString(), QStringLiteral("ID"))},
                               runServe};
  return command;
}

}  // namespace cli
