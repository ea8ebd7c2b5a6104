/*
 * Supplies the starting contents of a new book and writes them. These are three accounts, a
 * sixteen-line category menu, and one budget line per category. seedStarterBook does nothing once
 * the account list or the menu exists, so a used book is left alone. Otherwise each of the three
 * files is written only if missing, and write failures are gathered into `problems`.
 */
#include "settings/starterbook_logic.h"

#include "ledger/datastore.h"
#include "ledger/journal.h"

using namespace ledger;

namespace settings {

QStringList starterAccounts() {
  return {QStringLiteral("普通預金"), QStringLiteral("定期預金"), QStringLiteral("クレジットカード")};
}

// Sixteen lines, the count categoryMenuProblem demands; the name before each first comma becomes a
// category.
QStringList starterMenu() {
  return {
      QStringLiteral("収入,給料,賞与,利息,雑収入"),
      QStringLiteral("食費,米,パン,牛乳,野菜,肉,魚,弁当,外食"),
      QStringLiteral("日用品,洗剤,ティッシュ,トイレットペーパー,シャンプー"),
      QStringLiteral("住居費,家賃,管理費,修繕"),
      QStringLiteral("水道光熱費,電気代,ガス代,水道代"),
      QStringLiteral("通信費,携帯電話,インターネット,郵便"),
      QStringLiteral("交通費,電車,バス,タクシー,ガソリン"),
      QStringLiteral("医療費,病院,薬,歯医者"),
      QStringLiteral("衣服,服,靴,クリーニング"),
      QStringLiteral("教育費,書籍,学費,習い事"),
      QStringLiteral("娯楽費,映画,旅行,趣味"),
      QStringLiteral("交際費,贈答品,会食,慶弔"),
      QStringLiteral("保険料,生命保険,損害保険"),
      QStringLiteral("雑費,手数料,その他"),
      QStringLiteral("振替出金,振替,引出,預入"),
      QStringLiteral("振替入金,振替,引出,預入"),
  };
}

QStringList starterBudget() {
  // One amount per menu line by position; it must have at least as many entries as starterMenu.
  const QStringList amounts = {QStringLiteral("300000"), QStringLiteral("50000"), QStringLiteral("5000"),
                               QStringLiteral("80000"),  QStringLiteral("15000"), QStringLiteral("10000"),
                               QStringLiteral("10000"),  QStringLiteral("5000"),  QStringLiteral("8000"),
                               QStringLiteral("10000"),  QStringLiteral("10000"), QStringLiteral("5000"),
                               QStringLiteral("10000"),  QStringLiteral("5000"),  QString(),
                               QString()};
  QStringList lines;
  const QStringList menu = starterMenu();
  // section takes the name before the first comma, so "食費,米,…" with "50000" gives "食費,50000"; the
  // two transfer lines get "振替出金," with no amount.
  for (int n = 0; n < menu.size(); ++n) lines.append(menu[n].section(QLatin1Char(','), 0, 0) + QLatin1Char(',') + amounts[n]);
  return lines;
}

bool seedStarterBook(const ledger::Book& book, Problems& problems) {
  if (fileExists(book, kAccountListFile) || fileExists(book, kMenuFile)) return false;
  ledger::Operation op(book, QStringLiteral("帳簿の準備"));
  bool wrote = false;
  // An existing file, such as a lone budget file, keeps its contents.
  auto seed = [&](const QString& name, const QStringList& lines) {
    if (fileExists(book, name)) return;
    const WriteResult w = writeLines(book, name, lines);
    if (!w) problems.add(w.error);
    wrote = wrote || w.ok;
  };
  seed(kAccountListFile, starterAccounts());
  seed(kMenuFile, starterMenu());
  seed(kBudgetFile, starterBudget());
  // True when at least one file was written.
  return wrote;
}

}  // namespace settings
