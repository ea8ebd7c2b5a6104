#pragma once
// The gate of the phone page's server: which requests it answers at all, and which it lets write.
//
// A paired phone holds a secret that never travels over the network (the pairing QR code puts it
// in the address's fragment, which the browser does not send). It signs every request with it:
// HMAC-SHA256 over the method, the path, the time, a nonce and the SHA-256 of the body. The gate
// refuses, before anything is read from the book:
//  - a Host header that is not one of the server's own addresses (a web page elsewhere cannot
//    reach the server through DNS rebinding);
//  - a path outside the server's few own paths, and a body above the size cap;
//  - a request without the phone's signature, from a phone not paired or forgotten, with a
//    signature that does not match, a time more than two minutes off, or a nonce already seen;
//  - for a while, requests from an address that keeps sending bad signatures (each failure
//    doubles the wait, up to a minute), so that the secret cannot be guessed by trying.
// There are no cookies, so a page on another site cannot make the browser act with the phone's
// rights. Widget-free and free of the server itself, so that it is tested without a network.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace phone {

// One request as the server received it.
struct Request {
  QString method;            // "GET", "POST"
  QString path;              // the path without the query
  QString host;              // the Host header
  QString client;            // the address it came from
  QHash<QString, QString> headers;  // the other headers, names in lower case
  QByteArray body;
};

// What the gate decided.
struct Verdict {
  int status = 200;         // the HTTP status to answer with when refused
  QString reason;           // why, for the server's log and the tests (never the secret)
  QString phone;            // the phone that signed (when allowed)
  bool allowed() const { return status == 200; }
};

// The header names of a signed request.
inline const QString kPhoneHeader = QStringLiteral("x-quilmo-phone");
inline const QString kTimeHeader = QStringLiteral("x-quilmo-time");
inline const QString kNonceHeader = QStringLiteral("x-quilmo-nonce");
inline const QString kSignatureHeader = QStringLiteral("x-quilmo-signature");

// The text a request's signature is made over; the page's script builds the same.
QByteArray signedText(const QString& method, const QString& path, qint64 timeMs, const QString& nonce,
                      const QByteArray& body);
// The signature (lower-case hex) of that text with the phone's secret.
QString signature(const QByteArray& secret, const QByteArray& text);

class RequestGate {
 public:
  // The largest body accepted, and how far a request's time may be from the server's.
  static constexpr qsizetype kMaxBody = 16 * 1024;
  static constexpr qint64 kMaxSkewMs = 2 * 60 * 1000;

  // `hosts`: the Host header values that name this server ("127.0.0.1:8421", …); `paths`: the
  // paths it answers; `publicPaths`: those answered without a signature (the page itself, which
  // holds nothing of the book); `secretOf`: a paired phone's secret, empty for a phone not paired
  // or forgotten; `now`: the clock (milliseconds since the epoch).
  RequestGate(QStringList hosts, QStringList paths, QStringList publicPaths,
              std::function<QByteArray(const QString& phone)> secretOf, std::function<qint64()> now);

  Verdict check(const Request& r);

  // How long the address must wait before its next request is looked at (0: not held back).
  qint64 heldBackMs(const QString& client) const;

 private:
  Verdict refuse(const Request& r, int status, const QString& reason, bool countsAsFailure);
  QStringList hosts_, paths_, publicPaths_;
  std::function<QByteArray(const QString&)> secretOf_;
  std::function<qint64()> now_;
  QHash<QString, qint64> nonces_;  // nonce → the time it stops counting
  struct Failures {
    int count = 0;
    qint64 until = 0;
  };
  QHash<QString, Failures> failures_;
};

}  // namespace phone
