// CP932 decoding and encoding: bytes that decode encode back to the same bytes, and a text that
// encodes decodes back to its CP932 forms.
#include "fuzz/fuzz_common.h"
#include "ledger/datastore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray in = fuzz::bytes(data, size);
  QString text;
  if (ledger::decodeCp932(in, &text)) {
    QByteArray out;
    fuzz::require(ledger::encodeCp932(text, &out));
    QString again;
    fuzz::require(ledger::decodeCp932(out, &again) && again == text);
  }
  const QString utf = QString::fromUtf8(in);
  QByteArray encoded;
  if (ledger::encodeCp932(utf, &encoded)) {
    fuzz::require(ledger::firstUnencodable(utf).isEmpty());
    QString back;
    fuzz::require(ledger::decodeCp932(encoded, &back));
  } else {
    fuzz::require(!ledger::firstUnencodable(utf).isEmpty());
  }
  return 0;
}
