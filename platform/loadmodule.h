#pragma once
// Parts of the programs that need libraries the rest does not (Qt Charts, Qt Print Support,
// libarchive, libofx) are built as modules, loaded when first wanted, so that every start does
// not pay for loading those libraries. QtCore only: the command line uses it too.
#include <QString>

namespace platform {

// The address of the module's entry point `entryPoint`: found in the program itself when it
// links the module's code in (the tests do, exporting the entry point), else in the module file
// `fileName` loaded from beside the program (the build folder) or from lib/quilmo/ beside the
// program's folder (an installation). Only those places: never the working folder or a path from
// the environment. nullptr, with `error` saying why in Japanese, when it cannot be had. A loaded
// module stays loaded.
void* moduleEntry(const char* fileName, const char* entryPoint, QString* error);

// The entry point when the program links the module's code in, else nullptr; loads nothing.
void* linkedInEntry(const char* entryPoint);

}  // namespace platform
