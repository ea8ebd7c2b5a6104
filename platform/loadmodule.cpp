#include "platform/loadmodule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

void* linkedInEntry(const char* entryPoint) { return dlsym(RTLD_DEFAULT, entryPoint); }

void* moduleEntry(const char* fileName, const char* entryPoint, QString* error) {
  if (void* linkedIn = linkedInEntry(entryPoint)) return linkedIn;
  const QString name = QString::fromUtf8(fileName);
  const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  QStringList places{programFolder + name};
#ifdef QUILMO_MODULE_RELDIR
  places.append(QDir::cleanPath(programFolder + QStringLiteral(QUILMO_MODULE_RELDIR) + QLatin1Char('/') + name));
#endif
  QString why;
  for (const QString& place : places) {
    if (!QFileInfo::exists(place)) continue;
    // Every symbol resolved at once: a module that does not fit this program is refused here
    // rather than failing half way through its work. QLibrary does not unload it when it goes.
    QLibrary module(place);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (void* entry = reinterpret_cast<void*>(module.resolve(entryPoint))) return entry;
    why = module.errorString();
  }
  if (error) {
    *error = QStringLiteral("プログラムの部品 %1 を読み込めません。").arg(name);
    if (!why.isEmpty()) *error += QLatin1Char('\n') + why;
  }
  return nullptr;
}

}  // namespace platform
