#include "entry/datenav_logic.h"

#include "ledger/helpers.h"
#include "ledger/numbers.h"
#include "ledger/yearmonth.h"

using namespace ledger;

namespace entry {

namespace {

int reading(const QString& text) { return static_cast<int>(numberReading(text)); }

// The number of days of the month the fields show, their texts read as numbers (0 when they
// name no month).
int daysOfShownMonth(const DateFields& f) {
  const auto month = YearMonth::fromTwoDigits(reading(f.yy), reading(f.mm));
  return month ? month->days() : 0;
}

// The month one back, with the year stepped back from "01" to "12".
void monthBack(DateFields& f) {
  if (reading(f.mm) <= 1) {
    f.mm = QStringLiteral("12");
    f.yy = yearBack(f.yy);
  } else {
    f.mm = twoDigits(reading(f.mm) - 1);
  }
}

// The month one forward, with the year stepped forward from "12" to "01".
void monthForward(DateFields& f) {
  if (reading(f.mm) >= 12) {
    f.mm = QStringLiteral("01");
    f.yy = yearForward(f.yy);
  } else {
    f.mm = twoDigits(reading(f.mm) + 1);
  }
}

}  // namespace

QString yearFromBar(int value) { return QString::number(value).right(2); }

QString yearForward(const QString& yy) {
  return yy == QStringLiteral("99") ? QStringLiteral("00") : twoDigits(reading(yy) + 1);
}

QString yearBack(const QString& yy) {
  // An empty or "00" year goes back to "99", never to a text of one digit and a sign.
  return reading(yy) <= 0 ? QStringLiteral("99") : twoDigits(reading(yy) - 1);
}

void monthBarChanged(DateFields& f, int v, const SetBar& setMonthBar) {
  f.mm = twoDigits(v);
  if (v == 13) {
    setMonthBar(1);
    f.yy = yearForward(f.yy);
  } else if (v == 0) {
    setMonthBar(12);
    f.yy = yearBack(f.yy);
  }
}

void dayBarChanged(DateFields& f, int v, const SetBar& setDayBar) {
  f.dd = twoDigits(v);
  if (v == 0) {
    monthBack(f);
    setDayBar(daysOfShownMonth(f));
  }
  if (reading(f.dd) > daysOfShownMonth(f)) {
    setDayBar(1);
    monthForward(f);
  }
}

TypedDate typedDateField(const QString& text) {
  if (text.size() == 2) return TypedDate::Rebuild;
  if (text.size() > 2) return TypedDate::Empty;
  return TypedDate::Nothing;
}

}  // namespace entry
