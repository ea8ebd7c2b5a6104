#include "entry/otherwindows.h"

#include "platform/loadmodule.h"

namespace entry {

namespace {

using EntryPoint = OtherWindows* (*)();
const char kModule[] = "quilmo-windows.so";
const char kEntryPoint[] = "quilmo_other_windows";

OtherWindows* loaded = nullptr;

}  // namespace

OtherWindows* otherWindowsIfLoaded() {
  // A program that links the windows in has them from the start.
  if (!loaded)
    if (auto entry = reinterpret_cast<EntryPoint>(platform::linkedInEntry(kEntryPoint))) loaded = entry();
  return loaded;
}

OtherWindows* otherWindows(QString* error) {
  if (otherWindowsIfLoaded()) return loaded;
  if (auto entry = reinterpret_cast<EntryPoint>(platform::moduleEntry(kModule, kEntryPoint, error))) loaded = entry();
  return loaded;
}

}  // namespace entry
