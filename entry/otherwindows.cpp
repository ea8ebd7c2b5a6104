#include "entry/otherwindows.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace entry {

namespace {

using EntryPoint = OtherWindows* (*)();

const char kEntryPoint[] = "quilmo_other_windows";

OtherWindows* loaded = nullptr;

// A program that links the windows in exports their entry point: no module to load.
OtherWindows* linkedIn() {
  auto entryPoint = reinterpret_cast<EntryPoint>(dlsym(RTLD_DEFAULT, kEntryPoint));
  return entryPoint ? entryPoint() : nullptr;
}

// The module's places: beside the program (the build folder), then where installation puts it
// beside the program's folder (bin/ → lib/quilmo/). Places fixed by the program's own place
// only: never the working folder or a path from the environment.
QStringList modulePlaces() {
  const QString name = QStringLiteral("quilmo-windows.so");
  const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  QStringList places{programFolder + name};
#ifdef QUILMO_MODULE_RELDIR
  places.append(QDir::cleanPath(programFolder + QStringLiteral(QUILMO_MODULE_RELDIR) + QLatin1Char('/') + name));
#endif
  return places;
}

}  // namespace

OtherWindows* otherWindowsIfLoaded() {
  if (!loaded) loaded = linkedIn();
  return loaded;
}

OtherWindows* otherWindows(QString* error) {
  if (otherWindowsIfLoaded()) return loaded;
  QString why;
  for (const QString& place : modulePlaces()) {
    if (!QFileInfo::exists(place)) continue;
    // Every symbol resolved at once: a module that does not fit this program is refused here
    // rather than failing in the middle of a window.
    QLibrary module(place);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    auto entryPoint = reinterpret_cast<EntryPoint>(module.resolve(kEntryPoint));
    if (entryPoint) {
      loaded = entryPoint();  // the module stays loaded to the end (QLibrary does not unload it)
      return loaded;
    }
    why = module.errorString();
  }
  if (error) {
    *error = QStringLiteral("ウィンドウの部品 (quilmo-windows.so) を読み込めません。");
    if (!why.isEmpty()) *error += QLatin1Char('\n') + why;
  }
  return nullptr;
}

}  // namespace entry
