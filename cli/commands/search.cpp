// quilmo-cli search: the search window's search of the whole book, on standard output.
#include "cli/command.h"
#include "ledger/accounts.h"
#include "ledger/datastore.h"
#include "search/search_logic.h"

namespace cli {
namespace {

const char kSearchHelp[] =
    "使い方: quilmo-cli [-d フォルダー] search [文字] [--from YYYY-MM] [--to YYYY-MM] [--account 口座名]\n"
    "                     [--category 項目名|番号] [--min 金額] [--max 金額] [--format text|csv]\n"
    "\n"
    "帳簿全体（すべての月、すべての口座）から品目に文字を含む行を探します（画面の「検索」と同じ）。\n"
    "半角と全角、大文字と小文字、ひらがなとカタカナは区別しません。文字を省くとすべての行です。\n"
    "繰越の行は出ません。移動の行は品目（>口座名、<口座名を含む）で探せます。\n"
    "  --from, --to     探す月の範囲（省くと帳簿全体）\n"
    "  --account        口座名（現金は「現金」）\n"
    "  --category       項目の名前か番号\n"
    "  --min, --max     金額の範囲（行に書かれた金額、支出も正の数）\n"
    "  --format text    日付、口座、項目、金額、品目を揃えた列（既定）。最後に件数と合計\n"
    "  --format csv     date,account,category,product,amount（UTF-8、BOM 付き、RFC 4180）\n"
    "読めなかったファイルや行は標準エラーに出ます。\n"
    "終了コード: 0 見つかった、1 見つからなかった、2 実行できない（月・口座・項目の誤り）\n"
    "例: quilmo-cli search パン --from 2024-01 --to 2024-12 --format csv\n";

int runSearch(const ledger::Book& book, const QCommandLineParser& p, Output& o) {
  // Searching only reads, so the book is set read-only first.
  ledger::setReadOnly(book, true);
  warnInterrupted(book, o);
  search::Query query;
  // The text: the word after the command word, if any (empty words may come before the command).
  const QStringList words = p.positionalArguments();
  // Only the first "search" word counts, and only the one word after it becomes the text; any
  // further words are ignored.
  const qsizetype at = words.indexOf(QStringLiteral("search"));
  if (at >= 0 && at + 1 < words.size()) query.text = words[at + 1];

  for (const auto& [name, month] : {std::pair{QStringLiteral("from"), &query.from}, std::pair{QStringLiteral("to"), &query.to}}) {
    if (!p.isSet(name)) continue;
    bool ok = false;
    *month = search::monthFrom(p.value(name), &ok);
    if (!ok || !*month) {
      say(o.err, QStringLiteral("--%1「%2」は YYYY-MM の形の年月ではありません").arg(name, p.value(name)));
      return kCannotRun;
    }
  }
  if (p.isSet(QStringLiteral("account"))) {
    const QString name = p.value(QStringLiteral("account"));
    const ledger::AccountList accounts = ledger::AccountList::read(book);
    // An unknown account name stops the run before the search.
    query.account = accounts.numberOf(name);
    if (!query.account) {
      say(o.err, QStringLiteral("口座「%1」はありません").arg(name));
      return kCannotRun;
    }
  }
  if (p.isSet(QStringLiteral("category"))) {
    const QString name = p.value(QStringLiteral("category"));
    // The category may be given by name or by number, as the help says; one that is not found
    // stops the run.
    query.category = search::categoryFrom(book, name);
    if (!query.category) {
      say(o.err, QStringLiteral("項目「%1」はありません").arg(name));
      return kCannotRun;
    }
  }
  for (const auto& [name, bound] :
       {std::pair{QStringLiteral("min"), &query.minAmount}, std::pair{QStringLiteral("max"), &query.maxAmount}}) {
    if (!p.isSet(name)) continue;
    bool ok = false;
    *bound = search::amountFrom(p.value(name), &ok);
    if (!ok || !*bound) {
      say(o.err, QStringLiteral("--%1「%2」は金額ではありません").arg(name, p.value(name)));
      return kCannotRun;
    }
  }
  // The format is compared as typed, so TEXT or CSV is refused.
  const QString format = p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("text");
  if (format != QStringLiteral("text") && format != QStringLiteral("csv")) {
    say(o.err, QStringLiteral("--format は text か csv で指定してください"));
    return kCannotRun;
  }

  const search::SearchResult r = search::searchBook(book, query);
  if (!r.ok) {
    say(o.err, r.error);
    return kCannotRun;
  }
  // Notices about unreadable files or lines go to standard error, so standard output holds only
  // the results.
  for (const QString& n : r.notices) say(o.err, n);
  if (format == QStringLiteral("csv")) {
    o.out += search::resultsCsv(r);
  } else {
    o.out += search::resultsTextUtf8(r);
    say(o.out, search::summaryText(r));
  }
  // No hits gives kFindings, the exit code 1 that the help lists for "not found".
  return r.hits.isEmpty() ? kFindings : kOk;
}

}  // namespace

const Command& searchCommand() {
  static const Command command{QStringLiteral("search"),
                               kSearchHelp,
                               {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM")),
                                QCommandLineOption(QStringLiteral("account"), QString(), QStringLiteral("口座名")),
                                QCommandLineOption(QStringLiteral("category"), QString(), QStringLiteral("項目")),
                                QCommandLineOption(QStringLiteral("min"), QString(), QStringLiteral("金額")),
                                QCommandLineOption(QStringLiteral("max"), QString(), QStringLiteral("金額")),
                                QCommandLineOption(QStringLiteral("format"), QString(), QStringLiteral("text|csv"))},
                               runSearch,
                               true};
  return command;
}

}  // namespace cli
