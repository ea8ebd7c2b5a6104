// Test entry: a QApplication (offscreen when no display is set) around GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every data file written in the tests must belong to an operation, here and in the programs
  // the tests start (they inherit the variable).
  qputenv("QUILMO_REQUIRE_OPERATION", "1");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("quilmo-tests"));
  QApplication::setApplicationName(QStringLiteral("quilmo-tests"));
  // The user's own settings (the recent books) are never touched by a test.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
