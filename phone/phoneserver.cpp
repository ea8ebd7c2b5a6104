/*
 * Serves the phone page and its two JSON endpoints over HTTP. Each request is first turned into a
 * Request and judged by the RequestGate. start() builds the gate once the listening port and host
 * names are known. Only a request the gate allows is answered: the page's files, POST /book and
 * POST /entry, with 405 for anything else. postBook gives the page the book's accounts, categories
 * and a day's lines. postEntry turns the phone's named fields into an entry, records it and stores
 * the entry's id under one ledger::Operation. Every answer goes through answer(), which sets the
 * same response headers.
 */
#include "phone/phoneserver.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

#include "entry/monthgrid_logic.h"
#include "ledger/accounts.h"
#include "ledger/categorymenu.h"
#include "ledger/datastore.h"
#include "ledger/ledgerline.h"
#include "ledger/steadyread.h"
#include "ledger/journal.h"
#include "ledger/newentry.h"
#include "ledger/problems.h"

// The page's files, compiled into the program (phone/page/page.qrc); registered here because
// a static library's resources are not registered by themselves.
static void registerPage() { Q_INIT_RESOURCE(page); }

namespace phone {

namespace {

// The page and its files, served from the program's resources (never a path from the request).
struct PageFile {
  QString path;
  QString resource;
  QByteArray type;
};
const QList<PageFile> kPageFiles{
    {QStringLiteral("/"), QStringLiteral(":/phone/index.html"), QByteArrayLiteral("text/html; charset=utf-8")},
    {QStringLiteral("/app.js"), QStringLiteral(":/phone/app.js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
    {QStringLiteral("/sha256.min.js"), QStringLiteral(":/phone/vendor/sha256.min.js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
    {QStringLiteral("/style.css"), QStringLiteral(":/phone/style.css"), QByteArrayLiteral("text/css; charset=utf-8")},
};
// Holds only the page files' paths; they go to the gate separately from kPaths, which adds the two
// POST endpoints.
const QStringList kPublicPaths = [] {
  QStringList paths;
  for (const PageFile& f : kPageFiles) paths.append(f.path);
  return paths;
}();
const QStringList kPaths = kPublicPaths + QStringList{QStringLiteral("/entry"), QStringLiteral("/book")};
// The number of entry ids the ids file holds: postEntry keeps the newest 999 and then adds the new
// one.
constexpr int kIdsKept = 1000;

QString methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    // Any method other than GET and POST becomes "OTHER", which no branch of handleRequest serves.
    default: return QStringLiteral("OTHER");
  }
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

void answer(QHttpServerResponder&& r, int status, const QByteArray& body,
            const QByteArray& type = QByteArrayLiteral("application/json; charset=utf-8")) {
  r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
  r.writeHeader("Content-Type", type);
  r.writeHeader("Content-Length", QByteArray::number(body.size()));
  // Only the server's own resources, never in a frame, nothing cached or sent on elsewhere.
  r.writeHeader("Content-Security-Policy",
                "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
                "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  r.writeHeader("X-Content-Type-Options", "nosniff");
  r.writeHeader("Referrer-Policy", "no-referrer");
  r.writeHeader("Cache-Control", "no-store");
  r.writeBody(body);
}

}  // namespace

PhoneServer::PhoneServer(const ledger::Book& book, std::function<QByteArray(const QString&)> secretOf, QObject* parent)
    : QAbstractHttpServer(parent), book_(book), secretOf_(std::move(secretOf)),
      now_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  // The page's resources must be registered before any request reads them, so this is done once
  // for each server, when it is constructed.
  registerPage();
}

PhoneServer::~PhoneServer() = default;

QString PhoneServer::start(bool lan, quint16 port) {
  const QHostAddress where = lan ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
  // listen gives the bound port, or 0 on failure; when port is 0 the system picks a port, and the
  // one it picks is kept.
  port_ = listen(where, port);
  if (port_ == 0) return QStringLiteral("ポート %1 で待ち受けられません").arg(port);
  hosts_ = {QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("localhost:%1").arg(port_)};
  if (lan)
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
        hosts_.append(QStringLiteral("%1:%2").arg(a.toString()).arg(port_));
  // The gate exists only after listening succeeds; until then handleRequest answers every request
  // with 503.
  gate_ = std::make_unique<RequestGate>(hosts_, kPaths, kPublicPaths, secretOf_, now_);
  return QString();
}

bool PhoneServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Request r;
  r.method = methodName(request.method());
  r.path = request.url().path();
  r.host = QString::fromUtf8(request.value("Host"));
  r.client = socket->peerAddress().toString();
  // Header names are lowercased so a lookup needs only one spelling, whatever case the client
  // sent.
  for (const auto& [name, value] : request.headers()) r.headers.insert(QString::fromUtf8(name).toLower(), QString::fromUtf8(value));
  r.body = request.body();
  // A refused request is answered with the gate's status and reason and goes no further.
  const Verdict v = gate_ ? gate_->check(r) : Verdict{503, QStringLiteral("not started"), {}};
  if (!v.allowed()) {
    answer(makeResponder(request, socket), v.status, json({{QStringLiteral("ok"), false}, {QStringLiteral("refused"), v.reason}}));
    return true;
  }
  // Page files are served only to GET; a POST or any other method on those paths falls through to
  // 405.
  for (const PageFile& f : kPageFiles) {
    if (r.path != f.path || r.method != QStringLiteral("GET")) continue;
    QFile file(f.resource);
    file.open(QIODevice::ReadOnly);
    answer(makeResponder(request, socket), 200, file.readAll(), f.type);
    return true;
  }
  if (r.path == QStringLiteral("/book") && r.method == QStringLiteral("POST")) {
    int status = 200;
    const QByteArray body = postBook(r.body, &status);
    answer(makeResponder(request, socket), status, body);
    return true;
  }
  if (r.path == QStringLiteral("/entry") && r.method == QStringLiteral("POST")) {
    int status = 200;
    const QByteArray body = postEntry(r.body, &status);
    answer(makeResponder(request, socket), status, body);
    return true;
  }
  // Every request is claimed as handled here, with 405 for any pair of path and method not served
  // above.
  answer(makeResponder(request, socket), 405, json({{QStringLiteral("ok"), false}}));
  return true;
}

void PhoneServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Unknown paths get 404 in the same JSON form as other refusals.
  answer(makeResponder(request, socket), 404, json({{QStringLiteral("ok"), false}}));
}

QByteArray PhoneServer::postBook(const QByteArray& body, int* status) {
  // A body that is not a JSON object leaves o empty: the accounts and categories are still sent,
  // with no lines.
  const QJsonObject o = QJsonDocument::fromJson(body).object();
  const ledger::AccountList accounts = ledger::AccountList::read(book_);
  const ledger::CategoryMenu menu = ledger::CategoryMenu::read(book_);
  if (!accounts.ok || !menu.ok) {
    *status = 500;
    return json({{QStringLiteral("ok"), false}, {QStringLiteral("message"), !accounts.ok ? accounts.error : menu.error}});
  }
  QJsonArray names;
  for (const QString& n : accounts.withCash())
    if (!n.isEmpty()) names.append(n);
  QJsonArray categories;
  // Category numbers run from 1 to menu.count(), and each category's empty product names are
  // dropped.
  for (int c = 1; c <= menu.count(); ++c) {
    QJsonArray products;
    for (const QString& p : menu.productsOf(c))
      if (!p.isEmpty()) products.append(p);
    // The transfer into another account; the one back in is entered from the other side.
    if (c == ledger::kTransferOutCategory + 1) continue;
    categories.append(QJsonObject{{QStringLiteral("name"), menu.nameOf(c)},
                                  {QStringLiteral("products"), products},
                                  {QStringLiteral("transfer"), c == ledger::kTransferOutCategory}});
  }
  // The day's lines of the account, as the main window's grid shows them.
  QJsonArray lines;
  const auto account = accounts.numberOf(o.value(QStringLiteral("account")).toString());
  const QDate day = QDate::fromString(o.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
  // Lines are sent only when the date is yyyy-MM-dd within the book's years and the account is a
  // known name; otherwise lines stays empty.
  const auto month = day.isValid() ? ledger::YearMonth::of(day.year(), day.month()) : std::nullopt;
  if (account && month) {
    const entry::MonthGrid grid =
        ledger::readSteadily(book_, [&] { return entry::buildMonthGrid(book_, *account, *month); });
    // The grid's day column holds two digits, so day 5 is compared as "05".
    const QString dd = QString::number(day.day()).rightJustified(2, QLatin1Char('0'));
    // The rows show the file's lines last first; the last row is the month's carry-over line.
    if (grid.kind == entry::MonthGrid::Kind::Entries)
      for (qsizetype i = 0; i + 1 < grid.rows.size(); ++i)
        if (grid.rows[i].value(0) == dd)
          lines.append(QJsonObject{{QStringLiteral("product"), grid.rows[i].value(1)},
                                   {QStringLiteral("out"), grid.rows[i].value(2).trimmed()},
                                   {QStringLiteral("in"), grid.rows[i].value(4).trimmed()}});
  }
  return json({{QStringLiteral("ok"), true},
               {QStringLiteral("accounts"), names},
               {QStringLiteral("categories"), categories},
               {QStringLiteral("lines"), lines}});
}

QByteArray PhoneServer::postEntry(const QByteArray& body, int* status) {
  // Sets the status and builds the failure body; the success paths leave the caller's 200
  // untouched.
  auto refuse = [status](int code, const QString& message) {
    *status = code;
    return json({{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}});
  };
  QJsonParseError error{};
  const QJsonObject o = QJsonDocument::fromJson(body, &error).object();
  // Broken JSON is refused with 400 before any field is read.
  if (error.error != QJsonParseError::NoError) return refuse(400, QStringLiteral("入力を読めません"));
  // The id is the phone's own: 8 to 64 letters, digits or hyphens, e.g. a 36-character UUID.
  static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9-]{8,64}$"));
  const QString id = o.value(QStringLiteral("id")).toString();
  if (!idForm.match(id).hasMatch()) return refuse(400, QStringLiteral("入力の番号がありません"));

  ledger::NamedEntry named;
  named.account = o.value(QStringLiteral("account")).toString();
  named.date = o.value(QStringLiteral("date")).toString();
  named.category = o.value(QStringLiteral("category")).toString();
  named.product = o.value(QStringLiteral("product")).toString();
  named.amount = o.value(QStringLiteral("amount")).toString();
  named.partner = o.value(QStringLiteral("partner")).toString();

  // The check of the ids and the entry are one action under the lock: two sends of one entry at
  // once cannot both find it missing.
  ledger::Operation op(book_, QStringLiteral("入力（スマホ） %1").arg(named.product));
  // A missing ids file means no entry has come from a phone yet, so it is not an error: exists is
  // false and lines is empty.
  const ledger::FileLines ids = ledger::readLines(book_, kIdsFile);
  if (ids.exists && !ids.ok) return refuse(500, ids.error);  // whether it was written cannot be told
  if (ids.lines.contains(id))
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("duplicate"), true}});
  const ledger::NamedEntryResult given = ledger::entryFromNames(book_, named);
  // Unknown names or invalid values are refused with 422 and the use case's refusal text.
  if (!given.entry) return refuse(422, given.refusal);
  // The action is renamed only now, because the month, day and product are known only once the
  // entry is formed.
  op.setName(QStringLiteral("入力 %1%2%3").arg(given.entry->month->mm(), given.entry->day, given.entry->product));
  ledger::Problems problems;
  const ledger::EntryResult result = ledger::recordEntry(book_, *given.entry, problems);
  if (result.outcome != ledger::EntryResult::Outcome::Recorded) {
    QString message = result.message;
    // The message falls back from the result's own text to the collected problems, and then to a
    // fixed text.
    if (message.isEmpty() && !problems.empty()) message = problems.text();
    if (message.isEmpty()) message = QStringLiteral("記録できませんでした");
    return refuse(422, message);
  }
  // Keeps at most the newest 999 stored ids and adds this one: with 1000 stored, mid(1) keeps 999
  // and the list grows back to 1000; with 10 stored, all of them stay.
  QStringList kept = ids.lines.mid(qMax<qsizetype>(0, ids.lines.size() - (kIdsKept - 1)));
  kept.append(id);
  const ledger::WriteResult w = ledger::writeLines(book_, kIdsFile, kept);
  // op.failed() catches a failure of the operation itself even when the ids file was written.
  if (!w.ok || op.failed()) {
    op.rollback();  // without its id the entry could be written twice: none of it stays
    return refuse(500, w.ok ? op.failure() : w.error);
  }
  // Answers with the line as written to the file, plus the partner account's line for a transfer.
  const auto lines = ledger::formEntryLines(*given.entry);
  QJsonArray written{lines->line};
  if (lines->transfer) written.append(lines->partnerLine);
  return json({{QStringLiteral("ok"), true}, {QStringLiteral("lines"), written}});
}

}  // namespace phone
