/*
 * Holds the program's single ModuleValues, constructed on the first call.
 */
#include "ledger/module.h"

namespace ledger {

ModuleValues& moduleValues() {
  static ModuleValues values;
  return values;
}

}  // namespace ledger
