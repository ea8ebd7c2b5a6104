#pragma once
// The working date of the main window: what the year, month and day scroll bars and the typing
// into the date fields do to the texts of nen, gatu and nichi, with the roll-over from day to
// month and from month to year.
#include <QString>
#include <functional>

namespace entry {

// The texts of the date fields.
struct DateFields {
  QString yy;  // the year field (nen), two digits as typed
  QString mm;  // the month field (gatu)
  QString dd;  // the day field (nichi)
};

// Sets a scroll bar to a value. Setting a bar to a new value runs its change handler again at
// once (nested), as a scroll bar does; the roll-overs rely on that.
using SetBar = std::function<void(int)>;

// The year field for a value of the year bar: its last two digits (1998 gives "98").
QString yearFromBar(int value);

// The year one forward ("99" becomes "00") or one back ("00" becomes "99").
QString yearForward(const QString& yy);
QString yearBack(const QString& yy);

// Month bar changed to v: the month becomes v; 13 sets the bar to 1 and steps the year forward,
// 0 sets the bar to 12 and steps the year back.
void monthBarChanged(DateFields& f, int v, const SetBar& setMonthBar);

// Day bar changed to v: the day becomes v; 0 steps the month back and sets the bar to that month's
// last day; a day past the month's last day sets the bar to 1 and steps the month forward.
void dayBarChanged(DateFields& f, int v, const SetBar& setDayBar);

// What a key-up in a date field does with the field's text.
enum class TypedDate {
  Nothing,  // fewer than two characters
  Rebuild,  // exactly two: rebuild the grid
  Empty,    // more than two: empty the field
};
TypedDate typedDateField(const QString& text);

}  // namespace entry
