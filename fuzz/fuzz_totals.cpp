// The totals register "全合計.dat" over any file content: the trend graph of its lines must be
// drawn with finite coordinates, at most the last 100 lines, and in bounded time.
#include <cmath>

#include "analysis/totals_logic.h"
#include "fuzz/fuzz_common.h"
#include "ledger/datastore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text;
  if (!fuzz::decoded(data, size, &text)) return 0;
  const QStringList lines = ledger::splitLines(text);
  const analysis::TrendGraph graph = analysis::trendGraph(lines);
  fuzz::require(graph.dates.size() == graph.amounts.size());
  fuzz::require(graph.dates.size() <= 100);
  for (const analysis::Shape& s : graph.drawing) {
    fuzz::require(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2));
  }
  return 0;
}
