/*
 * today() returns a fixed date while one is set, and the system date otherwise, until
 * setToday(std::nullopt) clears it.
 */
#include "ledger/clock.h"

namespace ledger {
namespace {
std::optional<QDate> fixedToday;

// Zero-pads to two digits, so 7 gives "07".
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')).right(2); }
}  // namespace

QDate today() { return fixedToday ? *fixedToday : QDate::currentDate(); }

void setToday(std::optional<QDate> date) { fixedToday = date; }

QString todayDD() { return two(today().day()); }

}  // namespace ledger
