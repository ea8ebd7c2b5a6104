#include "entry/datenav_logic.h"

#include "ledger/helpers.h"
#include "ledger/numbers.h"

using namespace ledger;

namespace entry {

namespace {

int reading(const QString& text) { return static_cast<int>(numberReading(text)); }

// The month one back, with the year stepped back from "01" to "12".
void monthBack(DateFields& f) {
  if (reading(f.gatu) <= 1) {
    f.gatu = QStringLiteral("12");
    f.nen = yearBack(f.nen);
  } else {
    f.gatu = twoDigits(reading(f.gatu) - 1);
  }
}

// The month one forward, with the year stepped forward from "12" to "01".
void monthForward(DateFields& f) {
  if (reading(f.gatu) >= 12) {
    f.gatu = QStringLiteral("01");
    f.nen = yearForward(f.nen);
  } else {
    f.gatu = twoDigits(reading(f.gatu) + 1);
  }
}

}  // namespace

QString yearFromBar(int value) { return QString::number(value).right(2); }

QString yearForward(const QString& nen) {
  return nen == QStringLiteral("99") ? QStringLiteral("00") : twoDigits(reading(nen) + 1);
}

QString yearBack(const QString& nen) {
  // An empty or "00" year goes back to "99", never to a text of one digit and a sign.
  return reading(nen) <= 0 ? QStringLiteral("99") : twoDigits(reading(nen) - 1);
}

void monthBarChanged(DateFields& f, int v, const SetBar& setMonthBar) {
  f.gatu = twoDigits(v);
  if (v == 13) {
    setMonthBar(1);
    f.nen = yearForward(f.nen);
  } else if (v == 0) {
    setMonthBar(12);
    f.nen = yearBack(f.nen);
  }
}

void dayBarChanged(DateFields& f, int v, const SetBar& setDayBar) {
  f.nichi = twoDigits(v);
  if (v == 0) {
    monthBack(f);
    setDayBar(reading(getumatu(f.gatu, f.nen)));
  }
  if (reading(f.nichi) > reading(getumatu(f.gatu, f.nen))) {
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
