#pragma once
// quilmo-cli: the command line on a data folder of the account book.
#include <QByteArray>
#include <QStringList>

namespace cli {

// What a run writes: the bytes for standard output and for standard error.
struct Output {
  QByteArray out;
  QByteArray err;
};

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFindings = 1;  // findings, a refusal, a failed write
inline constexpr int kCannotRun = 2; // bad usage, a missing or unreadable data folder

// Runs one command line (without the program name) on the book that "-d" names (default: the
// current folder). The process's current folder is never changed.
int run(const QStringList& args, Output& output);

}  // namespace cli
