#pragma once
// The program's style: the desktop's own, except that the arrow icons of an overflowing menu bar
// or tool bar are made when first drawn instead of when the bar is made. Every menu bar asks for
// its arrow when it is made, and making that icon loads every image format plugin of the system
// (and the libraries they need): about as long as the rest of the window's start. The arrow is
// drawn only when the menus do not fit the window.
#include <QProxyStyle>

namespace platform {

class DeferredIconStyle : public QProxyStyle {
 public:
  // `base` (owned) with the deferred icons; none: the desktop's style (QApplication's choice).
  explicit DeferredIconStyle(QStyle* base = nullptr);

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace platform
