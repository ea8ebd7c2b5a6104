#pragma once
// Today's date for the whole program. The program reads the real clock; tests set a fixed day.
#include <QDate>
#include <QString>
#include <optional>

namespace ledger {

// Today's date: the fixed test date when one is set, else the system clock.
QDate today();
// Fixes today's date (tests); std::nullopt goes back to the real clock.
void setToday(std::optional<QDate> date);

// Today's two-digit day text (the month's texts come from YearMonth::thisMonth()).
QString todayDD();

}  // namespace ledger
