// An entry from the phone page against the same entry by `quilmo-cli add`, side by side in this
// process, each into its own copy of one book in a folder on disk.
//  - the page's way: the request signed as the page signs it (HMAC-SHA256 of the method, the path,
//    the time, a fresh nonce and the body's SHA-256), sent over a new TCP connection to the phone
//    page's server listening on 127.0.0.1, which passes it through its gate (Host, size, the
//    signature, the time, the nonce), writes the entry and its id as one action, and answers;
//    timed until the whole answer is read, the entry then on disk;
//  - the command line's way: `quilmo-cli add` with the same entry, run in this process
//    (cli::run, what the program's main() calls).
// Rounds alternate the order of the two blocks of entries. Prints the median time of an entry of
// each, the ratio of the medians and the median of the rounds' own ratios, then checks that both
// books hold the same month file and balance. Not a test: timings depend on the machine.
//
//   phone_bench [rounds] [entries-per-block] [folder]
//       default 11 rounds of 10 entries, the two books in temporary folders under the system's one
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "cli/app.h"
#include "ledger/clock.h"
#include "ledger/datastore.h"
#include "phone/phoneserver.h"
#include "phone/requestgate.h"

namespace {

const QByteArray kPhone = QByteArrayLiteral("aaaabbbbccccdddd");
const QByteArray kSecret = QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString kDate = QStringLiteral("2026-05-15");

void put(const QString& path, const QString& text) {
  QByteArray bytes;
  if (!ledger::encodeCp932(text, &bytes)) qFatal("not CP932");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A book as a household keeps it: a bank account beside cash, the 16 categories, this month's
// cash file with 60 lines and its balance.
void writeBook(const ledger::Book& book) {
  put(book.filePath(QStringLiteral("口座名.dat")), QStringLiteral("普通預金\r\nカード\r\n"));
  QString menu = QStringLiteral("収入,給料,賞与\r\n食費,米,パン,野菜,肉\r\n");
  for (const QString& c : QStringLiteral("日用品 住居費 光熱費 通信費 交通費 医療費 教育費 娯楽費 衣服費 交際費 保険料 雑費").split(QLatin1Char(' ')))
    menu += c + QStringLiteral(",\r\n");
  menu += QStringLiteral("移動→先,\r\n移動←元,\r\n");
  put(book.filePath(QStringLiteral("menuna.dat")), menu);
  QString month = QStringLiteral("0501繰越,1,100000\r\n");
  int balance = 100000;
  for (int i = 0; i < 60; ++i) {
    const int amount = 100 + i * 37 % 900;
    month += QStringLiteral("05%1品目%2,2, %3\r\n").arg(1 + i % 14, 2, 10, QLatin1Char('0')).arg(i).arg(amount);
    balance -= amount;
  }
  put(book.filePath(QStringLiteral("G002605.D20")), month);
  put(book.filePath(QStringLiteral("Z00")), QStringLiteral(" %1 \r\n").arg(balance));
}

// One signed POST /entry over a new connection, as the page sends it; the answer's status once
// the whole answer has been read.
int postEntry(quint16 port, const QString& id, const QString& product) {
  const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                    {QStringLiteral("account"), QStringLiteral("現金")},
                                                    {QStringLiteral("date"), kDate},
                                                    {QStringLiteral("category"), QStringLiteral("食費")},
                                                    {QStringLiteral("product"), product},
                                                    {QStringLiteral("amount"), QStringLiteral("100*2")},
                                                    {QStringLiteral("partner"), QString()}})
                              .toJson(QJsonDocument::Compact);
  const qint64 time = QDateTime::currentMSecsSinceEpoch();
  static quint64 counter = 0;
  const QByteArray nonce = QByteArray::number(quint64(time) * 1000 + ++counter, 16).rightJustified(32, '0');
  const QString sig = phone::signature(kSecret, phone::signedText(QStringLiteral("POST"), QStringLiteral("/entry"), time,
                                                                   QString::fromLatin1(nonce), body));
  const QByteArray request = "POST /entry HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nContent-Type: application/json\r\nX-Quilmo-Phone: " + kPhone +
                             "\r\nX-Quilmo-Time: " + QByteArray::number(time) + "\r\nX-Quilmo-Nonce: " + nonce +
                             "\r\nX-Quilmo-Signature: " + sig.toLatin1() +
                             "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  QTcpSocket s;
  QByteArray got;
  QEventLoop loop;
  // The server answers from this thread's event loop: the loop runs until the answer is whole.
  auto complete = [&] {
    const qsizetype head = got.indexOf("\r\n\r\n");
    if (head < 0) return false;
    const qsizetype at = got.toLower().indexOf("content-length: ");
    if (at < 0 || at > head) return false;
    return got.size() >= head + 4 + got.mid(at + 16, got.indexOf("\r\n", at) - at - 16).toLongLong();
  };
  QObject::connect(&s, &QTcpSocket::connected, [&] { s.write(request); });
  QObject::connect(&s, &QTcpSocket::readyRead, [&] {
    got += s.readAll();
    if (complete()) loop.quit();
  });
  QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
  QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  s.connectToHost(QHostAddress::LocalHost, port);
  loop.exec();
  if (!complete()) return 0;
  return got.mid(9, 3).toInt();
}

// Milliseconds of processor time this process has used (the server and the client share its one thread).
double processorMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
  const int block = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
  ledger::setToday(QDate(2026, 5, 15));
  const QString under = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
  QTemporaryDir viaPage(under + QStringLiteral("/phone-bench-page-XXXXXX")), viaAdd(under + QStringLiteral("/phone-bench-add-XXXXXX"));
  if (!viaPage.isValid() || !viaAdd.isValid()) qFatal("no folder");
  const ledger::Book pageBook = ledger::Book::at(viaPage.path()), addBook = ledger::Book::at(viaAdd.path());
  writeBook(pageBook);
  writeBook(addBook);

  phone::PhoneServer server(pageBook, [](const QString& id) { return id == QString::fromLatin1(kPhone) ? kSecret : QByteArray(); });
  if (const QString problem = server.start(false, 0); !problem.isEmpty()) qFatal("%s", qPrintable(problem));

  int pageSerial = 0, addSerial = 0;
  double cpu = 0;  // the processor time of the last block
  // Milliseconds for `count` entries each way; the products are numbered alike in both books.
  auto viaServer = [&](int count) {
    QElapsedTimer t;
    t.start();
    const double cpu0 = processorMs();
    for (int i = 0; i < count; ++i) {
      ++pageSerial;
      const int status = postEntry(server.port(), QStringLiteral("bench-entry-%1").arg(pageSerial, 6, 10, QLatin1Char('0')),
                                   QStringLiteral("品%1").arg(pageSerial));
      if (status != 200) qFatal("the server answered %d", status);
    }
    cpu = processorMs() - cpu0;
    return t.nsecsElapsed() / 1e6;
  };
  auto viaCommand = [&](int count) {
    QElapsedTimer t;
    t.start();
    const double cpu0 = processorMs();
    for (int i = 0; i < count; ++i) {
      ++addSerial;
      cli::Output o;
      const int code = cli::run({QStringLiteral("-d"), viaAdd.path(), QStringLiteral("add"), QStringLiteral("--account"),
                                 QStringLiteral("現金"), QStringLiteral("--date"), kDate, QStringLiteral("--category"),
                                 QStringLiteral("食費"), QStringLiteral("--product"), QStringLiteral("品%1").arg(addSerial),
                                 QStringLiteral("--amount"), QStringLiteral("100*2")},
                                o);
      if (code != 0) qFatal("add failed: %s", qPrintable(o.err));
    }
    cpu = processorMs() - cpu0;
    return t.nsecsElapsed() / 1e6;
  };

  viaServer(block);  // warm-up of both, not counted
  viaCommand(block);
  QList<double> page, add, ratios, pageCpu, addCpu;
  for (int r = 0; r < rounds; ++r) {
    // Each round runs the two blocks in the other order than the round before.
    double a = 0, b = 0, aCpu = 0, bCpu = 0;
    if (r % 2 == 0) {
      a = viaServer(block);
      aCpu = cpu;
      b = viaCommand(block);
      bCpu = cpu;
    } else {
      b = viaCommand(block);
      bCpu = cpu;
      a = viaServer(block);
      aCpu = cpu;
    }
    page.append(a / block);
    add.append(b / block);
    ratios.append(a / b);
    pageCpu.append(aCpu / block);
    addCpu.append(bCpu / block);
  }
  const QString month = QStringLiteral("G002605.D20"), balance = QStringLiteral("Z00");
  if (contents(pageBook.filePath(month)) != contents(addBook.filePath(month)) ||
      contents(pageBook.filePath(balance)) != contents(addBook.filePath(balance)))
    qFatal("the two books differ: the two ways did not write the same entries");
  std::printf("entry from the page (signed, over HTTP, written):  median %.3f ms   (processor time %.3f ms)\n",
              median(page), median(pageCpu));
  std::printf("quilmo-cli add in this process:                    median %.3f ms   (processor time %.3f ms)\n",
              median(add), median(addCpu));
  std::printf("ratio of the medians: %.2fx   median of the %d rounds' ratios (%d entries each way): %.2fx\n",
              median(page) / median(add), rounds, block, median(ratios));
  std::printf("ratio of the processor times' medians: %.2fx\n", median(pageCpu) / median(addCpu));
  return 0;
}
