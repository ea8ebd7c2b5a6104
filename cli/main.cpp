// quilmo-cli: report, check, export and add on the account book's data folder, without a window.
#include <QCoreApplication>
#include <cstdio>

#include "cli/app.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  cli::Output output;
  const int code = cli::run(app.arguments().mid(1), output);
  std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
  std::fflush(stdout);
  std::fwrite(output.err.constData(), 1, size_t(output.err.size()), stderr);
  return code;
}
