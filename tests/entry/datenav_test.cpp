// Date navigation: the roll-overs of the day and month bars (which set their own bar again and
// so run their handler nested), the year bar, and typing into the date fields.
#include <gtest/gtest.h>

#include "entry/datenav_logic.h"

using entry::DateFields;

namespace {

// A scroll bar as the window has one: its value stays within its range, and a change of value
// runs the change handler at once, nested inside whatever set it.
struct Bar {
  int low, high, value;
  std::function<void(int)> changed;
  void set(int v) {
    v = std::clamp(v, low, high);
    if (v == value) return;
    value = v;
    changed(v);
  }
};

// The month and day bars over one set of date fields.
struct DateModel {
  DateFields f;
  Bar month{0, 13, 0, {}};
  Bar day{0, 32, 0, {}};
  DateModel(const QString& yy, const QString& mm, const QString& dd) : f{yy, mm, dd} {
    month.value = mm.toInt();
    day.value = dd.toInt();
    month.changed = [this](int v) { entry::monthBarChanged(f, v, [this](int x) { month.set(x); }); };
    day.changed = [this](int v) { entry::dayBarChanged(f, v, [this](int x) { day.set(x); }); };
  }
};

struct RollCase {
  const char* name;
  const char* yy;
  const char* mm;
  const char* dd;
  char bar;  // 'd' day bar, 'm' month bar
  int step;  // +1 up, -1 down
  const char* wantYy;
  const char* wantMm;
  const char* wantDd;
};

class RollOverTest : public ::testing::TestWithParam<RollCase> {};

}  // namespace

TEST_P(RollOverTest, StepsTheDateWithRollOver) {
  const RollCase& c = GetParam();
  DateModel m(c.yy, c.mm, c.dd);
  Bar& bar = c.bar == 'd' ? m.day : m.month;
  bar.set(bar.value + c.step);
  EXPECT_EQ(m.f.yy, c.wantYy);
  EXPECT_EQ(m.f.mm, c.wantMm);
  EXPECT_EQ(m.f.dd, c.wantDd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollOverTest,
    ::testing::Values(
        RollCase{"DayUpFrom0531", "24", "05", "31", 'd', +1, "24", "06", "01"},
        RollCase{"DayUpWithinMonth", "24", "05", "14", 'd', +1, "24", "05", "15"},
        RollCase{"DayUpFrom0228Of98", "98", "02", "28", 'd', +1, "98", "03", "01"},
        RollCase{"DayUpFrom0228Of00", "00", "02", "28", 'd', +1, "00", "02", "29"},
        RollCase{"DayUpFrom0229Of00", "00", "02", "29", 'd', +1, "00", "03", "01"},
        RollCase{"DayUpFrom0430", "24", "04", "30", 'd', +1, "24", "05", "01"},
        RollCase{"DayUpFrom1231Of99", "99", "12", "31", 'd', +1, "00", "01", "01"},
        RollCase{"DayDownFrom0301", "23", "03", "01", 'd', -1, "23", "02", "28"},
        RollCase{"DayDownFrom0301Of24", "24", "03", "01", 'd', -1, "24", "02", "29"},
        RollCase{"DayDownFrom0101Of00", "00", "01", "01", 'd', -1, "99", "12", "31"},
        RollCase{"DayDownFrom0501", "24", "05", "01", 'd', -1, "24", "04", "30"},
        RollCase{"MonthUpFrom12Of99", "99", "12", "15", 'm', +1, "00", "01", "15"},
        RollCase{"MonthUpFrom12Of24", "24", "12", "15", 'm', +1, "25", "01", "15"},
        RollCase{"MonthDownFrom01Of00", "00", "01", "15", 'm', -1, "99", "12", "15"},
        RollCase{"MonthUpKeepsADayPastTheMonthEnd", "24", "05", "31", 'm', +1, "24", "06", "31"},
        RollCase{"MonthDownFrom10", "24", "10", "15", 'm', -1, "24", "09", "15"}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return std::string(info.param.name); });

TEST(RollOver, TheNestedHandlerLeavesTheBarOnTheNewValue) {
  DateModel m("24", "05", "31");
  m.day.set(32);
  EXPECT_EQ(m.day.value, 1);
  DateModel down("00", "01", "01");
  down.day.set(0);
  EXPECT_EQ(down.day.value, 31);
  DateModel month("99", "12", "01");
  month.month.set(13);
  EXPECT_EQ(month.month.value, 1);
}

TEST(YearBar, GivesTheLastTwoDigits) {
  EXPECT_EQ(entry::yearFromBar(1998), "98");
  EXPECT_EQ(entry::yearFromBar(2005), "05");
  EXPECT_EQ(entry::yearFromBar(2000), "00");
  EXPECT_EQ(entry::yearFromBar(1980), "80");
  EXPECT_EQ(entry::yearFromBar(2099), "99");
}

TEST(YearStep, WrapsBetween99And00) {
  EXPECT_EQ(entry::yearForward("99"), "00");
  EXPECT_EQ(entry::yearForward("09"), "10");
  EXPECT_EQ(entry::yearBack("00"), "99");
  EXPECT_EQ(entry::yearBack("10"), "09");
  // An emptied year field steps back to "99", never to a text with a sign.
  EXPECT_EQ(entry::yearBack(""), "99");
}

TEST(TypedDate, TwoCharactersRebuildMoreEmptyTheField) {
  EXPECT_EQ(entry::typedDateField(""), entry::TypedDate::Nothing);
  EXPECT_EQ(entry::typedDateField("5"), entry::TypedDate::Nothing);
  EXPECT_EQ(entry::typedDateField("05"), entry::TypedDate::Rebuild);
  EXPECT_EQ(entry::typedDateField("13"), entry::TypedDate::Rebuild);
  EXPECT_EQ(entry::typedDateField("051"), entry::TypedDate::Empty);
}
