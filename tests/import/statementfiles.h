#pragma once
// Statement files for the tests, built from UTF-8 source text in the encodings and forms that
// bank and card download pages give.
#include <QByteArray>
#include <QString>

#include "import/statement.h"
#include "ledger/datastore.h"

namespace stmtfiles {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The text encoded as CP932 (the test fails loudly on text CP932 cannot hold).
inline QByteArray cp932(const char* utf8) {
  QByteArray out;
  if (!ledger::encodeCp932(u(utf8), &out)) return QByteArray("<not CP932>");
  return out;
}

inline QByteArray utf8(const char* text) { return QByteArray(text); }
inline QByteArray utf8Bom(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }

// The direction's name, for messages.
inline const char* directionName(statement::Direction d) {
  switch (d) {
    case statement::Direction::Out: return "Out";
    case statement::Direction::In: return "In";
    case statement::Direction::Refund: return "Refund";
  }
  return "?";
}

}  // namespace stmtfiles
