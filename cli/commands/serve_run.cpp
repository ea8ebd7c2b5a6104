// What quilmo-cli serve does, in the module quilmo-cli-serve.so: pairs or forgets phones, then
// runs the phone page's server until the program is stopped.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkInterface>
#include <cstdio>

#include "cli/command.h"
#include "phone/pairing.h"
#include "phone/phones.h"
#include "phone/phoneserver.h"

namespace {

// A line on standard output at once (the server runs on after it, so Output would come too late).
void sayNow(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

extern "C" Q_DECL_EXPORT int quilmo_cli_serve_run(const ledger::Book& book, const QCommandLineParser& p,
                                                  cli::Output& o) {
  using namespace cli;
  phone::PhoneList phones = phone::PhoneList::load(book);
  if (p.isSet(QStringLiteral("phones"))) {
    if (phones.phones().isEmpty()) say(o.out, QStringLiteral("登録したスマホはありません"));
    for (const phone::Phone& ph : phones.phones()) say(o.out, QStringLiteral("%1  %2").arg(ph.id, ph.name));
    return kOk;
  }
  if (p.isSet(QStringLiteral("forget"))) {
    if (!phones.forget(p.value(QStringLiteral("forget")))) {
      say(o.err, QStringLiteral("そのスマホは登録されていません: %1").arg(p.value(QStringLiteral("forget"))));
      return kFindings;
    }
    say(o.out, QStringLiteral("登録を消しました: %1").arg(p.value(QStringLiteral("forget"))));
    return kOk;
  }
  bool portOk = true;
  const int port = p.isSet(QStringLiteral("port")) ? p.value(QStringLiteral("port")).toInt(&portOk) : 8421;
  if (!portOk || port < 0 || port > 65535) {
    say(o.err, QStringLiteral("--port は 0～65535 の数で指定してください"));
    return kCannotRun;
  }
  const bool lan = p.isSet(QStringLiteral("lan"));
  phone::PhoneServer server(book, [&phones](const QString& id) { return phones.secretOf(id); });
  if (const QString problem = server.start(lan, quint16(port)); !problem.isEmpty()) {
    say(o.err, problem);
    return kFindings;
  }
  QStringList addresses;
  for (const QString& host : server.hosts())
    if (!host.startsWith(QStringLiteral("localhost"))) addresses.append(QStringLiteral("http://%1/").arg(host));
  sayNow(QStringLiteral("待ち受け中: %1%2").arg(addresses.join(QLatin1Char(' ')),
                                             lan ? QStringLiteral("（家のネットワークからも受け付けます）")
                                                 : QStringLiteral("（このパソコンからだけ）")));
  if (p.isSet(QStringLiteral("pair"))) {
    const phone::Phone ph = phones.pair(p.value(QStringLiteral("pair")));
    if (ph.id.isEmpty()) {
      say(o.err, QStringLiteral("スマホの登録を保存できません（%1）").arg(phone::PhoneList::fileOf(book)));
      return kFindings;
    }
    const QString address = phone::pairingAddress(phone::pageBase(server.hosts()), ph);
    sayNow(QStringLiteral("スマホ「%1」で開くアドレス（ほかの人に見せないでください）:").arg(ph.name));
    sayNow(address);
    // The same as a QR code for the phone's camera: two rows of modules a line, with a quiet zone.
    const QList<QList<bool>> code = phone::qrModules(address);
    const qsizetype n = code.size();
    auto dark = [&](qsizetype y, qsizetype x) { return y >= 0 && y < n && x >= 0 && x < n && code[y][x]; };
    for (qsizetype y = -2; y < n + 2; y += 2) {
      QString line;
      for (qsizetype x = -2; x < n + 2; ++x) {
        const bool top = dark(y, x), bottom = dark(y + 1, x);
        // Light modules are drawn, dark ones left blank: a terminal's text is light on dark.
        line += !top && !bottom ? QChar(0x2588) : !top ? QChar(0x2580) : !bottom ? QChar(0x2584) : QLatin1Char(' ');
      }
      sayNow(line);
    }
  }
  QEventLoop loop;
  loop.exec();  // until the program is stopped
  return kOk;
}
