#pragma once
// Creating a control with its objectName set to its name, as a form designer would.
#include <QString>
#include <utility>

namespace platform {

template <typename W, typename... Args>
W* named(const char* name, Args&&... args) {
  W* w = new W(std::forward<Args>(args)...);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace platform
