// The baseline of the first-paint benchmark: a bare Qt window of the main window's size showing a
// table with the same number of rows and the same six columns, in the same Japanese font, and
// nothing else: no data folder, no menus, no other controls. Like `quilmo
// --quit-after-first-paint` it prints "painted" once its first frame is on the screen and quits.
//
// Usage: bench-barewindow ROWS
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>

#include "platform/firstpaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
  const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  // Cells like the month grid's: day, product, spending, category, income, balance.
  static const char* const products[] = {"パン", "牛乳", "野菜", "電車", "ティッシュ", "会食", "本"};
  QTableWidget table(rows, 6);
  table.setHorizontalHeaderLabels({QStringLiteral("日"), QStringLiteral(" 品目"), QStringLiteral(" 支出"),
                                   QStringLiteral(" 項目"), QStringLiteral(" 収入"), QStringLiteral(" 残高")});
  table.verticalHeader()->hide();
  long balance = 100000;
  for (int r = 0; r < rows; ++r) {
    const int amount = 98 + 37 * r;
    balance -= amount;
    const QString cells[6] = {QString::asprintf("%02d", 1 + r % 28), QString::fromUtf8(products[r % 7]),
                              QString::number(amount), QString::number(2 + r % 13), QString(),
                              QString::number(balance)};
    for (int c = 0; c < 6; ++c) table.setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  table.resize(1040, 660);
  platform::onFirstPaint(&table, [&table] {
    std::fputs("painted\n", stdout);
    std::fflush(stdout);
    table.close();
  });
  table.show();
  return app.exec();
}
