// quilmo-cli import: a bank or card statement into an account, as the import window does it
// (import/import_logic.h), one output line per statement line. Its help and options; what it
// does is in import_run.cpp, which runs in the module of cli/exchange.h.
#include "cli/command.h"
#include "cli/exchange.h"

namespace cli {
namespace {

// Printed by import --help. The column numbers, --amount-sign, --year and --ofx-account it
// describes reach the run only as option values in the parser; nothing in this file checks them.
const char kImportHelp[] =
    "使い方: quilmo-cli [-d フォルダー] import --account 口座名 [--dry-run] [--default-category 項目] [--year 年]\n"
    "                     [--amount-sign out|in] [--ofx-account 口座番号]\n"
    "                     [--date-column N --description-column N (--out-column N --in-column N | --amount-column N)]\n"
    "                     ファイル\n"
    "\n"
    "銀行やカード会社の明細（CSV、OFX）を口座に取り込みます（画面の「明細の取り込み」と同じ処理）。\n"
    "項目は、取込規則.dat の規則、同じ品目の帳簿で一番新しい行の項目、既定の項目の順に決まります。\n"
    "同じ日・同じ金額・同じ向きの行がその月に既にあれば取り込みません（同じファイルを2度取り込んでも\n"
    "増えません）。取り込み全体が1つの操作で、画面の「元に戻す」で一度に戻せます。\n"
    "  --account              取り込む口座（「現金」または 口座名.dat の名前）\n"
    "  --dry-run              何をするかを示すだけで、何も書き込みません\n"
    "  --default-category     規則も帳簿の行もない出金・返金の項目（名前か番号。既定は移動の前の最後の項目）\n"
    "  --year 年              年のない日付（4月30日、10/28）の年（西暦4桁）。既定は、明細の最後の\n"
    "                         日付（年のある行がなければ今日）までの12か月に入る年\n"
    "  --amount-sign out|in   金額が1列の明細で、正の金額が支払い（out）か入金（in）か。既定は見出しの\n"
    "                         名前から（入出金・金額は負が出金、利用金額は正が支払い）、わからなければ\n"
    "                         残高の列の動きから決めます。残高の列があれば、各行を残高の動きと照らし、\n"
    "                         合わない行は取り込みません\n"
    "  --ofx-account 口座番号 口座が複数ある OFX ファイルで取り込む口座（ACCTID）。ないときは一覧を示します\n"
    "  --date-column N ほか   CSV の列（1 から数える）。出金と入金の列か、金額の列（正が支払い、\n"
    "                         負が返金）のどちらか。指定がなく見出しも知らない名前のときは、\n"
    "                         行の中身から列を選び、どれを選んだかを示します\n"
    "                         指定した列と --amount-sign は、取り込んだときに見出しの行ごとに\n"
    "                         取込様式.dat に覚え、同じ見出しの明細を次に読むとき、指定がなければ\n"
    "                         それを使います（そう示します。指定したものが優先です）\n"
    "\n"
    "明細の1行ごとに、追加・既にあります・取り込めません（行番号、行の内容、理由）を示し、最後に件数。\n"
    "金額が 0 円の行、カードの名義の行、合計の行は「除外」として示し、取り込みません（エラーではありません）。\n"
    "OFX は円（JPY）の明細だけを取り込みます。TRNTYPE が DEBIT なら出金、CREDIT なら入金とします\n"
    "（TRNAMT の符号と違うときはそう示します）。\n"
    "終了コード: 0 すべて追加したか既にあった、1 取り込めない行があった（ほかの行は取り込みます）・書けなかった、\n"
    "            2 実行できない（ファイルがない・読めない形式・口座がない・列がわからず指定もない）\n"
    "例: quilmo-cli import --account 銀行 meisai.csv\n";

}  // namespace

// Built once, on the first call. Every option except dry-run has a value name and so takes a
// value, while dry-run is a flag. takesWord is true so the statement file can follow the command
// word as the second positional argument. The run pointer runInExchange<kImport> hands the work to
// the module of cli/exchange.h, as backup, backups and restore do.
const Command& importCommand() {
  static const Command command{QStringLiteral("import"),
                               kImportHelp,
                               {QCommandLineOption(QStringLiteral("account"), QString(), QStringLiteral("口座")),
                                QCommandLineOption(QStringLiteral("dry-run")),
                                QCommandLineOption(QStringLiteral("default-category"), QString(), QStringLiteral("項目")),
                                QCommandLineOption(QStringLiteral("year"), QString(), QStringLiteral("年")),
                                QCommandLineOption(QStringLiteral("amount-sign"), QString(), QStringLiteral("向き")),
                                QCommandLineOption(QStringLiteral("ofx-account"), QString(), QStringLiteral("口座番号")),
                                QCommandLineOption(QStringLiteral("date-column"), QString(), QStringLiteral("N")),
                                QCommandLineOption(QStringLiteral("description-column"), QString(), QStringLiteral("N")),
                                QCommandLineOption(QStringLiteral("out-column"), QString(), QStringLiteral("N")),
                                QCommandLineOption(QStringLiteral("in-column"), QString(), QStringLiteral("N")),
                                QCommandLineOption(QStringLiteral("amount-column"), QString(), QStringLiteral("N"))},
                               runInExchange<kImport>,
                               true};
  // Each call returns the same static Command, so the option list is not rebuilt on later calls.
  return command;
}

}  // namespace cli
