// The floor the whole-book readers are measured against: reads each named file whole (QFile),
// decodes it from CP932 (QStringDecoder) and splits it into lines and comma-separated fields as
// views into the text, and prints how many fields it found. No quotes, no numbers, no checks:
// the least any reader of these files must do.
// Usage: bench-readloop FILE...
#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QStringView>
#include <cstdio>

int main(int argc, char** argv) {
  QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
  long long fields = 0;
  for (int i = 1; i < argc; ++i) {
    QFile in(QString::fromLocal8Bit(argv[i]));
    if (!in.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const QString text = decoder.decode(in.readAll());
    if (decoder.hasError()) {
      std::fprintf(stderr, "cannot decode %s\n", argv[i]);
      return 1;
    }
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype at = 0; at <= all.size(); ++at) {
      if (at < all.size() && all[at] != QLatin1Char('\r') && all[at] != QLatin1Char('\n')) continue;
      const QStringView line = all.sliced(start, at - start);
      start = at + 1;
      if (line.isEmpty()) continue;
      for (const QStringView field : line.tokenize(QLatin1Char(','))) fields += field.size() >= 0;
    }
  }
  std::printf("%lld\n", fields);
  return 0;
}
