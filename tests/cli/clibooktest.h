#pragma once
// A fixture book with quilmo-cli run in-process on it: run() gives the exit code and keeps what
// the command printed in `out` and `err`.
#include <QString>
#include <QStringList>

#include "cli/app.h"
#include "common/testsupport.h"

class CliBookTest : public DataDirTest {
 protected:
  int run(const QStringList& args) {
    cli::Output o;
    const int code = cli::run(QStringList{"-d", book.folder()} + args, o);
    out = QString::fromUtf8(o.out);
    err = QString::fromUtf8(o.err);
    return code;
  }

  QString out;
  QString err;
};
