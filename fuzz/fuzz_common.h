#pragma once
// Shared by the fuzz targets: turns the fuzzer's bytes into the text a reader would get.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "ledger/datastore.h"

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The text a data file of these bytes decodes to, as the store would give it; false when the
// bytes are not CP932 (the store refuses such a file before any reader sees it).
inline bool decoded(const uint8_t* data, size_t size, QString* text) {
  return ledger::decodeCp932(bytes(data, size), text);
}

// Stops the fuzzer on a broken promise of a reader (a crash is what libFuzzer reports).
inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace fuzz
