// The entry of quilmo-cli: the options every command shares (-d, -h), the choice of the
// command, and the data folder opened as the book the command works on.
#include "cli/app.h"

#include <algorithm>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "cli/command.h"
#include "ledger/book.h"
#include "ledger/datastore.h"

namespace cli {
namespace {

const char kMainHelp[] =
    "使い方: quilmo-cli [-d フォルダー] コマンド [オプション]\n"
    "\n"
    "家計簿のデータフォルダー（既定は今いるフォルダー）を、画面を開かずに扱います。\n"
    "\n"
    "コマンド:\n"
    "  report --from YYYY-MM --to YYYY-MM [--layout full|subtotal] [--encoding utf-8|cp932]\n"
    "                                       期間集計（画面の「集計処理」と同じ内容）\n"
    "  report --from YYYY-MM --to YYYY-MM --layout subtotal --format csv|json\n"
    "                                       月×項目の合計を CSV か JSON で\n"
    "  check [--repair]                     帳簿全体を調べる（--repair で繰越を直す）\n"
    "  export --format hledger|csv [--from YYYY-MM --to YYYY-MM]\n"
    "                                       hledger の仕訳帳か CSV を書き出す\n"
    "  balances --from YYYY-MM --to YYYY-MM [--format text|csv]\n"
    "                                       口座ごとの各月末の残高\n"
    "  add --account 口座 --date YYYY-MM-DD --category 項目 --product 品目 --amount 式 [--to 口座]\n"
    "                                       1件記録する（画面の入力と同じ処理）\n"
    "  search [文字] [--from YYYY-MM] [--to YYYY-MM] [--account 口座] [--category 項目]\n"
    "         [--min 金額] [--max 金額] [--format text|csv]\n"
    "                                       帳簿全体から品目で行を探す（0 見つかった、1 なし）\n"
    "  backup [--to フォルダー]              帳簿を ZIP にバックアップする\n"
    "  backups [--in フォルダー]             バックアップを新しい順に示す\n"
    "  restore [--dry-run] ZIPファイル       バックアップの時点に戻す（「元に戻す」で戻せる）\n"
    "  import --account 口座 [--dry-run] [--default-category 項目] [--date-column N ...] ファイル\n"
    "                                       銀行・カードの明細（CSV、OFX）を取り込む（「元に戻す」で戻せる）\n"
    "  recurring [--month YYYY-MM]          引去の一覧を月に記録する（画面の「引去処理」と同じ処理）\n"
    "  undo                                 帳簿の最後の操作を元に戻す（ほかのプログラムの操作ならその名前も示す）\n"
    "  redo                                 最後に元に戻した操作をやり直す\n"
    "  reconcile [--account 口座 --date YYYY-MM-DD --balance 金額 | --remove]\n"
    "                                       明細の残高を記録して帳簿と照合する（記録の一覧、削除）\n"
    "  serve [--port N] [--lan] [--pair 名前]\n"
    "                                       スマホのブラウザから記録するページを出す\n"
    "\n"
    "共通オプション:\n"
    "  -d, --data-dir フォルダー   データフォルダー\n"
    "  -h, --help                  この説明（コマンドの後に付けるとそのコマンドの説明）\n"
    "\n"
    "終了コード: 0 正常、1 問題あり・入力の拒否・書き込み失敗、2 実行できない（使い方の誤り、フォルダーがない）\n";

// The commands, in the order the help above lists them.
const QList<const Command*>& commands() {
  static const QList<const Command*> all{&reportCommand(), &checkCommand(), &exportCommand(), &addCommand(),
                                         &searchCommand(), &balancesCommand(), &backupCommand(), &backupsCommand(),
                                         &restoreCommand(), &importCommand(), &recurringCommand(), &undoCommand(),
                                         &redoCommand(), &reconcileCommand(), &serveCommand()};
  return all;
}

// Every option of the command line: the data folder and help, which every command takes, then
// every command's options. The command line is read before the command is known, so an option
// that several commands take is read once, and must take a value in all of them or in none.
struct OptionTable {
  QList<QCommandLineOption> options;
  QHash<QString, bool> takesValue;  // by each of an option's names

  OptionTable() {
    add(QCommandLineOption(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")}, QString(), QStringLiteral("フォルダー")));
    add(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const Command* c : commands())
      for (const QCommandLineOption& option : c->options) add(option);
  }

  void add(const QCommandLineOption& option) {
    const bool withValue = !option.valueName().isEmpty();
    if (const auto known = takesValue.constFind(option.names().constFirst()); known != takesValue.constEnd()) {
      Q_ASSERT(*known == withValue);
      return;
    }
    for (const QString& name : option.names()) takesValue.insert(name, withValue);
    options.append(option);
  }
};

// How an option is written on the command line: one dash before a one-letter name, two before a
// longer one.
QString written(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// The first word of the command line that is not of the forms this program takes, as the
// message that refuses it; empty when every word is fine. The forms: an option as written() writes
// it; "--name=value" for an option that takes a value; after an option that takes a value
// without "=", the next word as its value, whatever it looks like ("--amount -20"); and one
// command word, before which empty words are passed over.
// QCommandLineParser alone would take more: "-dfoo", "-d=foo", "--d" and "-hd" as options, "--" as
// the end of the options, and any number of command words. This command line takes none of those,
// and names the first faulty word in its message. On words that pass this check the parser reads
// the options, their values and the command exactly as described above.
QString firstMisuse(const QStringList& args, const OptionTable& table) {
  bool commandSeen = false;
  bool wordTaken = true;  // a command that takes one more word (search's text) has yet to get it
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    if (word.size() < 2 || !word.startsWith(QLatin1Char('-'))) {
      if (commandSeen && !wordTaken) {
        wordTaken = true;
        continue;
      }
      if (commandSeen) return QStringLiteral("余分な引数があります: %1").arg(word);
      commandSeen = !word.isEmpty();
      if (commandSeen)
        for (const Command* c : commands())
          if (c->name == word) wordTaken = !c->takesWord;
      continue;
    }
    const bool dashes = word.startsWith(QStringLiteral("--"));
    const QString option = dashes ? word.section(QLatin1Char('='), 0, 0) : word;
    const QString name = option.mid(dashes ? 2 : 1);
    const bool valueInWord = option.size() < word.size();
    const auto known = table.takesValue.constFind(name);
    if (known == table.takesValue.constEnd() || written(name) != option || (valueInWord && !*known))
      return QStringLiteral("知らないオプションです: %1").arg(word);
    if (*known && !valueInWord && ++i == args.size()) return QStringLiteral("%1 の後に値がありません").arg(word);
  }
  return QString();
}

// An option on the command line that the chosen command does not take, as the message that
// refuses it; empty when there is none. Options with a value are looked at before flags, each
// kind in command-line order.
QString optionNotTaken(const QCommandLineParser& parser, const OptionTable& table, const Command& command) {
  QSet<QString> taken{QStringLiteral("d"), QStringLiteral("data-dir"), QStringLiteral("h"), QStringLiteral("help")};
  for (const QCommandLineOption& option : command.options)
    for (const QString& name : option.names()) taken.insert(name);
  for (const bool withValue : {true, false})
    for (const QString& name : parser.optionNames())
      if (table.takesValue.value(name) == withValue && !taken.contains(name))
        return QStringLiteral("%1 は %2 では使えません").arg(written(name), command.name);
  return QString();
}

// Restores the book's write mode when a run ends (the reading commands set it read-only).
struct RunScope {
  ledger::Book book;
  ~RunScope() {
    if (!book.isNull()) ledger::setReadOnly(book, false);
  }
};

}  // namespace

int run(const QStringList& args, Output& o) {
  static const OptionTable table;
  QCommandLineParser parser;
  parser.addOptions(table.options);
  QString misuse = firstMisuse(args, table);
  // The parser's first word is the program's name.
  if (misuse.isEmpty() && !parser.parse(QStringList{QStringLiteral("quilmo-cli")} + args)) misuse = parser.errorText();
  if (!misuse.isEmpty()) {
    say(o.err, misuse);
    say(o.err, QStringLiteral("quilmo-cli --help で使い方を示します"));
    return kCannotRun;
  }

  // The words that are not options: empty ones, then at most one command and, for a command that
  // takes it, one more word (firstMisuse saw to it).
  const QStringList words = parser.positionalArguments();
  const auto commandWord = std::find_if(words.cbegin(), words.cend(), [](const QString& w) { return !w.isEmpty(); });
  const QString name = commandWord == words.cend() ? QString() : *commandWord;
  const bool help = parser.isSet(QStringLiteral("help"));
  if (name.isEmpty()) {
    if (help) {
      o.out += kMainHelp;
      return kOk;
    }
    o.err += kMainHelp;
    return kCannotRun;
  }
  const auto found = std::find_if(commands().cbegin(), commands().cend(), [&](const Command* c) { return c->name == name; });
  if (found == commands().cend()) {
    say(o.err, QStringLiteral("知らないコマンドです: %1（quilmo-cli --help）").arg(name));
    return kCannotRun;
  }
  const Command& command = **found;
  if (help) {
    o.out += command.help;
    return kOk;
  }
  if (const QString bad = optionNotTaken(parser, table, command); !bad.isEmpty()) {
    say(o.err, bad);
    return kCannotRun;
  }

  const QString dir = parser.isSet(QStringLiteral("data-dir")) ? parser.value(QStringLiteral("data-dir")) : QStringLiteral(".");
  const QFileInfo info(dir);
  if (!info.exists()) {
    say(o.err, QStringLiteral("データフォルダー「%1」がありません").arg(dir));
    return kCannotRun;
  }
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
    say(o.err, QStringLiteral("データフォルダー「%1」を開けません").arg(dir));
    return kCannotRun;
  }
  const RunScope scope{ledger::Book::at(dir)};
  return command.run(scope.book, parser, o);
}

}  // namespace cli
