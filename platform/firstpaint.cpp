#include "platform/firstpaint.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace platform {

namespace {

// Watches every widget's events for the first paint inside the window. A frame's widgets are
// painted and the frame flushed in one go: a zero timer started at the first paint event runs
// once that is done.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* window, std::function<void()> done)
      : QObject(qApp), window_(window), done_(std::move(done)) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !seen_ && watched->isWidgetType() && window_ &&
        static_cast<QWidget*>(watched)->window() == window_) {
      seen_ = true;
      QTimer::singleShot(0, this, [this] {
        qApp->removeEventFilter(this);
        firstPaintReached();
        done_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  std::function<void()> done_;
  bool seen_ = false;
};

}  // namespace

// Kept out of line so that a profiler sees the call.
__attribute__((noinline)) void firstPaintReached() { asm volatile(""); }

void onFirstPaint(QWidget* window, std::function<void()> done) {
  qApp->installEventFilter(new FirstPaintWatch(window, std::move(done)));
}

}  // namespace platform
