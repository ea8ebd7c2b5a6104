#include "entry/frmMain.h"

// Connects the handlers of this part of the main window.
void frmMain::setupEntry() {}
