#pragma once
// An event filter that hands the events of the widgets it watches to a function.
#include <QObject>
#include <functional>

class QEvent;

namespace platform {

class FunctionFilter : public QObject {
  Q_OBJECT
 public:
  // `handle` gets each event of a watched object; returning true eats the event.
  FunctionFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> handle)
      : QObject(parent), handle_(std::move(handle)) {}
  bool eventFilter(QObject* watched, QEvent* event) override { return handle_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> handle_;
};

}  // namespace platform
