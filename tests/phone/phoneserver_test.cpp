// The phone page's server on a real socket: a signed entry is written into the book exactly as
// `quilmo-cli add` writes it, once however often it is sent; every kind of refused request
// writes nothing; by default nothing listens beyond 127.0.0.1 (the kernel's socket list, for the
// server and for `quilmo-cli serve`); the phones' secrets are kept in the user's own folder,
// readable by the user alone.
#include <QDateTime>
#include <QtEndian>
#include <QSysInfo>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QTcpSocket>
#include <QTest>

#include "cli/app.h"
#include "common/testsupport.h"
#include "ledger/clock.h"
#include "phone/phones.h"
#include "phone/phoneserver.h"

using namespace phone;

namespace {

const QByteArray kSecret = QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// The addresses listening on `port` ("127.0.0.1:8421", "0.0.0.0:8421", "::1:8421"), as the
// kernel lists its sockets (/proc/net/tcp and tcp6), IPv6 included.
QStringList listeningOn(quint16 port) {
  QStringList out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // the heading
    while (!f.atEnd()) {
      // "sl local_address rem_address st ...", the address in hex as the kernel keeps it (32-bit
      // words in the machine's byte order), the port in hex; state 0A is listening.
      const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
      if (cols.size() < 4 || cols[3] != QStringLiteral("0A")) continue;
      if (cols[1].section(QLatin1Char(':'), 1, 1).toUShort(nullptr, 16) != port) continue;
      QByteArray bytes = QByteArray::fromHex(cols[1].section(QLatin1Char(':'), 0, 0).toLatin1());
      if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
      QHostAddress address;
      if (bytes.size() == 4) {
        address = QHostAddress(qFromBigEndian<quint32>(bytes.constData()));
      } else if (bytes.size() == 16) {
        Q_IPV6ADDR v6;
        std::copy(bytes.cbegin(), bytes.cend(), v6.c);
        address = QHostAddress(v6);
      }
      out.append(QStringLiteral("%1:%2").arg(address.toString()).arg(port));
    }
  }
  return out;
}

struct Reply {
  int status = 0;
  QJsonObject body;
  QByteArray headers;
};

class PhoneServerTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ledger::setToday(std::nullopt);  // the server writes by the real clock, as the command line does
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
    server = std::make_unique<PhoneServer>(book, [this](const QString& id) {
      return id == "aaaabbbbccccdddd" && !forgotten ? kSecret : QByteArray();
    });
    now = QDateTime::currentMSecsSinceEpoch();
    server->setClock([this] { return now; });
    ASSERT_EQ(server->start(false, 0), QString());
    host = QStringLiteral("127.0.0.1:%1").arg(server->port());
  }
  // Sends one request as raw HTTP and waits for the answer, the event loop running meanwhile.
  Reply send(const QByteArray& method, const QByteArray& path, const QByteArray& body,
             const QList<QPair<QByteArray, QByteArray>>& headers) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port());
    if (!s.waitForConnected(5000)) return {};
    QByteArray req = method + ' ' + path + " HTTP/1.1\r\n";
    for (const auto& [k, v] : headers) req += k + ": " + v + "\r\n";
    req += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    s.write(req);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(got.contains("\r\n\r\n") && got.size() >= got.indexOf("\r\n\r\n") + 4 + contentLength(got))) {
      QTest::qWait(5);
      got += s.readAll();
    }
    Reply r;
    r.status = got.mid(9, 3).toInt();
    const qsizetype split = got.indexOf("\r\n\r\n");
    r.headers = got.left(split);
    r.body = QJsonDocument::fromJson(got.mid(split + 4)).object();
    return r;
  }
  static qsizetype contentLength(const QByteArray& head) {
    const qsizetype at = head.toLower().indexOf("content-length: ");
    if (at < 0) return 0;
    return head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
  }
  // A signed POST /entry of the page, `skewMs` off the clock.
  Reply postEntry(const QJsonObject& entry, const QByteArray& nonce, qint64 skewMs = 0,
                  const QByteArray& secret = kSecret, const QByteArray& hostHeader = {}) {
    const QByteArray body = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    const qint64 t = now + skewMs;
    const QString sig = signature(secret, signedText("POST", "/entry", t, QString::fromLatin1(nonce), body));
    return send("POST", "/entry", body,
                {{"Host", hostHeader.isEmpty() ? host.toLatin1() : hostHeader},
                 {"Content-Type", "application/json"},
                 {"X-Quilmo-Phone", "aaaabbbbccccdddd"},
                 {"X-Quilmo-Time", QByteArray::number(t)},
                 {"X-Quilmo-Nonce", nonce},
                 {"X-Quilmo-Signature", sig.toLatin1()}});
  }
  static QJsonObject spending(const QString& id) {
    return {{"id", id}, {"account", "現金"}, {"date", QDate::currentDate().toString("yyyy-MM-dd")},
            {"category", "食費"}, {"product", "パン"}, {"amount", "100*2"}};
  }
  QMap<QString, QByteArray> dataFiles() const {
    QMap<QString, QByteArray> all;
    for (const QString& n : fileNames()) all.insert(n, bytesOf(n));
    return all;
  }
  std::unique_ptr<PhoneServer> server;
  QString host;
  bool forgotten = false;
  qint64 now = 0;  // the server's clock
};

}  // namespace

TEST_F(PhoneServerTest, ASignedEntryIsWrittenAsTheCommandLineWritesItAndOnlyOnce) {
  // The same entry through quilmo-cli add in a copy of the book: the bytes to expect.
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  for (const QString& n : fileNames()) QFile::copy(path(n), QDir(other.path()).filePath(n));
  cli::Output o;
  ASSERT_EQ(cli::run({"-d", other.path(), "add", "--account", "現金", "--date", QDate::currentDate().toString("yyyy-MM-dd"),
                      "--category", "食費", "--product", "パン", "--amount", "100*2"},
                     o),
            0)
      << o.err.toStdString();

  const Reply first = postEntry(spending("entry-0001"), "00112233445566778899aabbccddeeff");
  ASSERT_EQ(first.status, 200) << first.body.value("message").toString().toStdString();
  EXPECT_TRUE(first.body.value("ok").toBool());
  EXPECT_TRUE(first.headers.contains("Content-Security-Policy: default-src 'none'"));
  const QString month = "G00" + QDate::currentDate().toString("yyMM") + ".D20";
  QFile cliMonth(QDir(other.path()).filePath(month));
  ASSERT_TRUE(cliMonth.open(QIODevice::ReadOnly));
  EXPECT_EQ(bytesOf(month), cliMonth.readAll());
  const auto afterFirst = dataFiles();

  // Sent again (the phone did not hear the answer): a new nonce, the same entry id.
  const Reply again = postEntry(spending("entry-0001"), "10112233445566778899aabbccddeeff");
  EXPECT_EQ(again.status, 200);
  EXPECT_TRUE(again.body.value("duplicate").toBool());
  EXPECT_EQ(dataFiles(), afterFirst);

  // The transfer of another entry goes into both accounts.
  QJsonObject transfer{{"id", "entry-0002"}, {"account", "現金"}, {"partner", "銀行"}, {"product", "預け入れ"},
                       {"amount", "5000"}};
  const Reply moved = postEntry(transfer, "20112233445566778899aabbccddeeff");
  ASSERT_EQ(moved.status, 200) << moved.body.value("message").toString().toStdString();
  EXPECT_EQ(moved.body.value("lines").toArray().size(), 2);
}

TEST_F(PhoneServerTest, EveryRefusedRequestWritesNothing) {
  const auto before = dataFiles();
  struct Case {
    const char* name;
    std::function<Reply()> send;
    int status;
  };
  const Case cases[] = {
      {"no signature", [&] { return send("POST", "/entry", "{}", {{"Host", host.toLatin1()}}); }, 401},
      {"a wrong secret", [&] { return postEntry(spending("e-00000001"), "30112233445566778899aabbccddeeff", 0, "guess"); }, 401},
      {"an old time", [&] { return postEntry(spending("e-00000002"), "40112233445566778899aabbccddeeff", -10 * 60 * 1000); }, 401},
      {"a foreign host", [&] { return postEntry(spending("e-00000003"), "50112233445566778899aabbccddeeff", 0, kSecret, "rebound.example:80"); }, 421},
      {"an oversized body", [&] {
         QJsonObject big = spending("e-00000004");
         big["product"] = QString(20000, QLatin1Char('x'));
         return postEntry(big, "60112233445566778899aabbccddeeff");
       }, 413},
      {"a path outside its own", [&] { return send("GET", "/../口座名.dat", {}, {{"Host", host.toLatin1()}}); }, 404},
      {"a forgotten phone", [&] {
         forgotten = true;
         return postEntry(spending("e-00000005"), "70112233445566778899aabbccddeeff");
       }, 401},
      {"an entry the book refuses", [&] {
         forgotten = false;
         QJsonObject e = spending("e-00000006");
         e["account"] = "財布";
         return postEntry(e, "80112233445566778899aabbccddeeff");
       }, 422},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.send().status, c.status);
    EXPECT_EQ(dataFiles(), before);
    now += 70'000;  // each case judged alone: a hold-back after bad signatures is over
  }
  // A replayed request (the very same bytes): written once.
  const QJsonObject e = spending("e-00000007");
  ASSERT_EQ(postEntry(e, "90112233445566778899aabbccddeeff").status, 200);
  const auto once = dataFiles();
  EXPECT_EQ(postEntry(e, "90112233445566778899aabbccddeeff").status, 401);
  EXPECT_EQ(dataFiles(), once);
}

// The page and its files come from the program's resources, unsigned, under a strict policy;
// /book tells the signed page the accounts, the categories with their products and the day's lines.
TEST_F(PhoneServerTest, ThePageIsServedAndTheBookDescribedToASignedPage) {
  QByteArray total;
  for (const char* file : {"/", "/app.js", "/style.css", "/sha256.min.js"}) {
    SCOPED_TRACE(file);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(QByteArray("GET ") + file + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n\r\n");
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && s.state() == QAbstractSocket::ConnectedState) {
      QTest::qWait(5);
      got += s.readAll();
      if (got.contains("\r\n\r\n") && got.size() >= got.indexOf("\r\n\r\n") + 4 + contentLength(got)) break;
    }
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200")) << got.left(200).toStdString();
    EXPECT_TRUE(got.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"));
    const QByteArray body = got.mid(got.indexOf("\r\n\r\n") + 4);
    EXPECT_GT(body.size(), 100);
    total += body;
  }
  EXPECT_TRUE(total.contains("家計簿"));
  EXPECT_LT(total.size(), 40 * 1024);  // the page, its script and style stay small

  ASSERT_EQ(postEntry(spending("entry-0100"), "a0112233445566778899aabbccddeeff").status, 200);
  const QByteArray body = QJsonDocument(QJsonObject{{"account", "現金"}, {"date", QDate::currentDate().toString("yyyy-MM-dd")}})
                              .toJson(QJsonDocument::Compact);
  const QString sig = signature(kSecret, signedText("POST", "/book", now, "b0112233445566778899aabbccddeeff", body));
  const Reply book = send("POST", "/book", body,
                          {{"Host", host.toLatin1()}, {"X-Quilmo-Phone", "aaaabbbbccccdddd"},
                           {"X-Quilmo-Time", QByteArray::number(now)}, {"X-Quilmo-Nonce", "b0112233445566778899aabbccddeeff"},
                           {"X-Quilmo-Signature", sig.toLatin1()}});
  ASSERT_EQ(book.status, 200);
  EXPECT_EQ(book.body.value("accounts").toArray(), (QJsonArray{"現金", "銀行"}));
  EXPECT_EQ(book.body.value("categories").toArray().size(), 15);  // 16 less the transfer back in
  EXPECT_EQ(book.body.value("lines").toArray(), (QJsonArray{QJsonObject{{"product", "パン"}, {"out", "200"}, {"in", ""}}}));
}

TEST_F(PhoneServerTest, ByDefaultNothingListensBeyondTheMachineItself) {
  ASSERT_TRUE(QFile::exists("/proc/net/tcp"));
  const QString only = "127.0.0.1:" + QString::number(server->port());
  EXPECT_EQ(listeningOn(server->port()).join(' ').toStdString(), only.toStdString());
  // Asked for the home network, it does listen there: the socket list is read right.
  PhoneServer lan(book, [](const QString&) { return QByteArray(); });
  ASSERT_EQ(lan.start(true, 0), QString());
  EXPECT_EQ(listeningOn(lan.port()).join(' ').toStdString(), "0.0.0.0:" + std::to_string(lan.port()));

  // The same as `ss` lists them, where it is installed.
  QProcess ss;
  ss.start("ss", {"-ltnH"});
  if (!ss.waitForFinished(10000) || ss.exitCode() != 0) return;
  const QString port = QString::number(server->port());
  QStringList listening;
  for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split('\n'))
    if (line.contains(":" + port + " ")) listening.append(line.simplified().section(' ', 3, 3));
  EXPECT_EQ(listening, QStringList{"127.0.0.1:" + port});
}

TEST_F(PhoneServerTest, PairedPhonesAreKeptForTheUserAloneAndCanBeForgotten) {
  PhoneList phones = PhoneList::load(book);
  const Phone p = phones.pair("スマホ 1");
  ASSERT_EQ(p.id.size(), 16);
  ASSERT_EQ(p.secret.size(), 64);
  const QString file = PhoneList::fileOf(book);
  EXPECT_FALSE(file.startsWith(book.folder()));
  EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
  EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFileDevice::ExeOther | QFileDevice::ExeGroup),
            QFileDevice::Permissions());
  EXPECT_EQ(PhoneList::load(book).secretOf(p.id), p.secret);
  ASSERT_TRUE(phones.forget(p.id));
  EXPECT_TRUE(PhoneList::load(book).secretOf(p.id).isEmpty());
}

// quilmo-cli serve: pairs a phone, says where it listens (this machine only unless --lan), and
// the address it gives, signed with the secret in its fragment, records an entry.
TEST_F(PhoneServerTest, TheCommandLinePairsAPhoneAndServesTheBook) {
  server.reset();
  QProcess serve;
  serve.setProcessChannelMode(QProcess::SeparateChannels);
  serve.start(QStringLiteral(QUILMO_CLI_PATH), {"-d", book.folder(), "serve", "--port", "0", "--pair", "テスト"});
  ASSERT_TRUE(serve.waitForStarted());
  QByteArray out;
  QElapsedTimer t;
  t.start();
  while (out.count('\n') < 3 && t.elapsed() < 10000) {
    serve.waitForReadyRead(200);
    out += serve.readAllStandardOutput();
  }
  const QStringList lines = QString::fromUtf8(out).split('\n');
  ASSERT_GE(lines.size(), 3) << out.toStdString() << serve.readAllStandardError().toStdString();
  EXPECT_TRUE(lines[0].startsWith("待ち受け中: http://127.0.0.1:")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("（このパソコンからだけ）"));
  const QUrl address(lines[2]);
  EXPECT_EQ(listeningOn(quint16(address.port())).join(' ').toStdString(), "127.0.0.1:" + std::to_string(address.port()));
  const QRegularExpressionMatch m = QRegularExpression("^p=([0-9a-f]{16})\\.([0-9a-f]{64})$").match(address.fragment());
  ASSERT_TRUE(m.hasMatch()) << lines[2].toStdString();

  const QByteArray body = QJsonDocument(spending("entry-0200")).toJson(QJsonDocument::Compact);
  const qint64 time = QDateTime::currentMSecsSinceEpoch();
  const QString sig = signature(m.captured(2).toLatin1(), signedText("POST", "/entry", time, "c0112233445566778899aabbccddeeff", body));
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
  ASSERT_TRUE(s.waitForConnected(5000));
  s.write("POST /entry HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(address.port()) + "\r\nX-Quilmo-Phone: " +
          m.captured(1).toLatin1() + "\r\nX-Quilmo-Time: " + QByteArray::number(time) +
          "\r\nX-Quilmo-Nonce: c0112233445566778899aabbccddeeff\r\nX-Quilmo-Signature: " + sig.toLatin1() +
          "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  QByteArray got;
  t.restart();
  while (!got.contains("\"ok\":true") && t.elapsed() < 10000) {
    s.waitForReadyRead(200);
    got += s.readAll();
  }
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200")) << got.toStdString();
  serve.kill();
  serve.waitForFinished();
  EXPECT_TRUE(textOf("G00" + QDate::currentDate().toString("yyMM") + ".D20").contains("パン,2, 200"));
}
