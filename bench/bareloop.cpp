// The floor the roll-forward is measured against: reads each named file whole and replaces it
// atomically with the same bytes (written beside it, flushed to disk, renamed over it).
// Usage: bench-bareloop FILE...
#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    QFile in(QString::fromLocal8Bit(argv[i]));
    if (!in.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    const QByteArray temp = QByteArray(argv[i]) + ".bare-tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0 ||
        ::close(fd) != 0 || ::rename(temp.constData(), argv[i]) != 0) {
      std::fprintf(stderr, "cannot rewrite %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
