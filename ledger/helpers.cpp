#include "ledger/helpers.h"

#include <cmath>

#include "ledger/clock.h"
#include "ledger/numbers.h"

namespace ledger {

void plus_nengatu(QString& yy, QString& mm) {
  if (mm != QStringLiteral("12")) {
    mm = twoDigits(static_cast<int>(numberReading(mm)) + 1);
    return;
  }
  mm = QStringLiteral("01");
  yy = (yy == QStringLiteral("99")) ? QStringLiteral("00") : twoDigits(static_cast<int>(numberReading(yy)) + 1);
}

void minus_nengatu(QString& yy, QString& mm) {
  if (mm != QStringLiteral("01")) {
    mm = twoDigits(static_cast<int>(numberReading(mm)) - 1);
    return;
  }
  mm = QStringLiteral("12");
  yy = (yy == QStringLiteral("00")) ? QStringLiteral("99") : twoDigits(static_cast<int>(numberReading(yy)) - 1);
}

QString getumatu(const QString& mm, const QString& yy) {
  switch (static_cast<int>(numberReading(mm))) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return QStringLiteral("31");
    case 4: case 6: case 9: case 11:
      return QStringLiteral("30");
    case 2: {
      const long long y = std::llround(numberReading(yy));
      return (y % 4 == 0) ? QStringLiteral("29") : QStringLiteral("28");
    }
    default:
      return QString();
  }
}

void kanma_bunkatu(const QString& line, QStringList& table) {
  const QStringList pieces = line.split(QLatin1Char(','));
  while (table.size() < pieces.size()) table.append(QString());
  for (qsizetype i = 0; i < pieces.size(); ++i) table[i] = pieces[i];
}

bool siki_keisan(double& result, const QString& expression) {
  result = 0.0;
  QStringList terms{QString()};
  QList<QChar> signs{expression.startsWith(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('+')};
  for (QChar c : expression) {
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
      if (terms.size() == kMaxExpressionTerms) return false;
      terms.append(QString());
      signs.append(c);
    } else {
      terms.last().append(c);
    }
  }
  double sum = 0.0;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    double product = 1.0;
    QString piece;
    for (QChar c : terms[i]) {
      piece.append(c);
      if (c == QLatin1Char('*')) {
        product *= numberReading(piece.chopped(1));
        piece.clear();
      }
    }
    product *= numberReading(piece);
    sum += (signs[i] == QLatin1Char('+')) ? product : -product;
  }
  result = sum;
  return true;
}

double ledgerMonthNumber(const QString& yy, const QString& mm) {
  const QString century = numberReading(yy) < 90 ? QStringLiteral("20") : QStringLiteral("19");
  return numberReading(century + yy + mm);
}

int todayMonthNumber() { return today().year() * 100 + today().month(); }

bool isAfterThisMonth(const QString& yy, const QString& mm) {
  return todayMonthNumber() < ledgerMonthNumber(yy, mm);
}

bool isTwoDigits(const QString& text) {
  return text.size() == 2 && text[0].isDigit() && text[1].isDigit() && text[0].unicode() < 128 &&
         text[1].unicode() < 128;
}

std::optional<int> monthIndex(const QString& yy, const QString& mm) {
  if (!isTwoDigits(yy) || !isTwoDigits(mm)) return std::nullopt;
  return monthIndex(yy.toInt(), mm.toInt());
}

std::optional<int> monthIndex(int yy, int mm) {
  if (yy < 0 || yy > 99 || mm < 1 || mm > 12) return std::nullopt;
  const int year = (yy < 90 ? 2000 : 1900) + yy;  // the century rule
  return year * 12 + (mm - 1);
}

std::optional<int> todayMonthIndex() { return monthIndex(todayYY(), todayMM()); }

}  // namespace ledger
