// The program's style defers the menu bar's overflow arrow until it is drawn, and then draws the
// base style's own arrow; every other icon is the base style's at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include "entry/otherwindows.h"
#include "platform/deferredicons.h"

namespace {

// A base style that counts the icons asked of it.
class CountingStyle : public QProxyStyle {
 public:
  CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  // Counts each request by pixmap kind before passing it on, so a test can see whether and when
  // the base style was asked.
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    ++asked[which];
    return QProxyStyle::standardIcon(which, option, widget);
  }
  // Mutable because standardIcon is a const override.
  mutable QHash<int, int> asked;
};

// Paints the icon into a 24x24 transparent image, so two icons can be compared pixel by pixel.
QImage drawn(const QIcon& icon) {
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  icon.paint(&p, image.rect());
  return image;
}

}  // namespace

TEST(DeferredIconStyle, TheOverflowArrowIsMadeWhenFirstDrawnAndIsTheBaseStylesOwn) {
  auto* base = new CountingStyle;
  platform::DeferredIconStyle style(base);
  for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    SCOPED_TRACE(int(which));
    const QIcon icon = style.standardIcon(which);
    EXPECT_FALSE(icon.isNull());
    // Asking the wrapping style for an overflow arrow must not reach the base style yet; only
    // drawing it may.
    EXPECT_EQ(base->asked.value(which), 0) << "made when asked for, not when drawn";
    const QImage first = drawn(icon);
    EXPECT_EQ(base->asked.value(which), 1);
    const QImage again = drawn(icon);
    EXPECT_EQ(base->asked.value(which), 1) << "made once";
    // The qualified call goes past the counting override, so making the reference icon adds
    // nothing to the count.
    const QImage own = drawn(base->QProxyStyle::standardIcon(which));
    EXPECT_EQ(first, own);
    EXPECT_EQ(again, own);
    EXPECT_NE(own, drawn(QIcon())) << "the arrow draws something";
    EXPECT_FALSE(icon.pixmap(16).isNull());
  }
  // Other icons come from the base style straight away.
  const QIcon warning = style.standardIcon(QStyle::SP_MessageBoxWarning);
  EXPECT_EQ(base->asked.value(QStyle::SP_MessageBoxWarning), 1);
  EXPECT_EQ(drawn(warning), drawn(base->QProxyStyle::standardIcon(QStyle::SP_MessageBoxWarning)));
}

TEST(DeferredIconStyle, AMenuBarMadeUnderItAsksForNoIcon) {
  auto* base = new CountingStyle;
  platform::DeferredIconStyle style(base);
  QMenuBar bar;
  // The style is set on the bar before the menu is added and the bar is rendered.
  bar.setStyle(&style);
  bar.addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  bar.resize(400, 30);
  QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
  bar.render(&image);
  // A 400-pixel bar with one menu draws no overflow arrow, so the deferred arrow is never made.
  EXPECT_EQ(base->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 0);
}

// otherWindows must return the same linked object that otherWindowsIfLoaded finds, with no error
// text.
TEST(OtherWindows, AProgramThatLinksThemInFindsThemWithoutTheModule) {
  entry::OtherWindows* linked = entry::otherWindowsIfLoaded();
  ASSERT_NE(linked, nullptr);
  QString error;
  EXPECT_EQ(entry::otherWindows(&error), linked);
  EXPECT_TRUE(error.isEmpty());
}
