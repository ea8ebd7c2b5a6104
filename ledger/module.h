#pragma once
// Values shared by the whole program, set at start-up.
#include <QString>

namespace ledger {

struct ModuleValues {
  QString kyou_nen;     // today's YY at start-up
  QString kyou_gatu;    // today's MM at start-up
  int koza_max = 32;    // the highest account number scanned
  QString hyouji_nen;   // the month handed to the analysis window
  QString hyouji_gatu;
};

// The program's one set of module-wide values.
ModuleValues& moduleValues();

}  // namespace ledger
