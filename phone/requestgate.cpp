/*
 * Decides whether the phone page's server answers a request, checking from the cheapest test to
 * the dearest: host, path and body size, then public GET pages, then an address held back, then
 * the signed headers, the phone's secret, the signature, the time and the nonce. Two tables hold
 * state between calls: the nonces seen, each with the time it expires, and the failures counted
 * for each client address. Only the signature checks count as failures, and an allowed request
 * clears its address's failures.
 */
#include "phone/requestgate.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace phone {

QByteArray signedText(const QString& method, const QString& path, qint64 timeMs, const QString& nonce,
                      const QByteArray& body) {
  // Newline-separated fields; the body appears only as its SHA-256 in hex, so the text stays short
  // for any body.
  return method.toUtf8() + '\n' + path.toUtf8() + '\n' + QByteArray::number(timeMs) + '\n' + nonce.toUtf8() + '\n' +
         QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

QString signature(const QByteArray& secret, const QByteArray& text) {
  // toHex gives lower-case digits, which is why check lowers the received signature before
  // comparing.
  return QString::fromLatin1(QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex());
}

namespace {

// Compares in a time that does not depend on where the texts first differ.
bool sameInConstantTime(const QByteArray& a, const QByteArray& b) {
  // Both sides are 64 hex digits when well formed, so leaving early on a length mismatch tells
  // nothing about the secret.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool isNonce(const QString& n) {
  // Accepts 16 to 64 characters of digits and lower-case a to f only.
  if (n.size() < 16 || n.size() > 64) return false;
  for (const QChar c : n)
    if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))) return false;
  return true;
}

}  // namespace

RequestGate::RequestGate(QStringList hosts, QStringList paths, QStringList publicPaths,
                         std::function<QByteArray(const QString&)> secretOf, std::function<qint64()> now)
    : hosts_(std::move(hosts)), paths_(std::move(paths)), publicPaths_(std::move(publicPaths)),
      secretOf_(std::move(secretOf)), now_(std::move(now)) {}

qint64 RequestGate::heldBackMs(const QString& client) const {
  const auto f = failures_.constFind(client);
  if (f == failures_.constEnd()) return 0;
  // An expired hold gives a negative difference, which becomes 0.
  return qMax<qint64>(0, f->until - now_());
}

Verdict RequestGate::refuse(const Request& r, int status, const QString& reason, bool countsAsFailure) {
  if (countsAsFailure) {
    // qMin(count - 1, 8) caps the shift so a large count cannot overflow: the ninth failure gives
    // 250 << 8 = 64000, which is then capped to 60000 ms.
    Failures& f = failures_[r.client];
    ++f.count;
    // 0.5 s after the second failure, doubling, up to a minute: a phone with a slipped clock
    // is not held back by one refusal, and guessing a secret gets nowhere.
    if (f.count >= 2) f.until = now_() + qMin<qint64>(60000, 250LL << qMin(f.count - 1, 8));
  }
  Verdict v;
  v.status = status;
  v.reason = reason;
  return v;
}

Verdict RequestGate::check(const Request& r) {
  // Host, path and size refusals do not count as failures, so they never hold an address back.
  if (!hosts_.contains(r.host, Qt::CaseInsensitive)) return refuse(r, 421, QStringLiteral("host"), false);
  if (!paths_.contains(r.path)) return refuse(r, 404, QStringLiteral("path"), false);
  if (r.body.size() > kMaxBody) return refuse(r, 413, QStringLiteral("size"), false);
  // A public path is open only to GET; a POST to it still needs a signature. The empty Verdict is
  // allowed and names no phone.
  if (publicPaths_.contains(r.path) && r.method == QStringLiteral("GET")) return Verdict{};
  // Checked before any HMAC is computed, so a held-back address costs no hashing.
  if (heldBackMs(r.client) > 0) return refuse(r, 429, QStringLiteral("held back"), false);

  const QString phoneId = r.headers.value(kPhoneHeader);
  const QString nonce = r.headers.value(kNonceHeader);
  const QString sig = r.headers.value(kSignatureHeader);
  bool timeOk = false;
  const qint64 time = r.headers.value(kTimeHeader).toLongLong(&timeOk);
  if (phoneId.isEmpty() || sig.isEmpty() || !timeOk || !isNonce(nonce))
    return refuse(r, 401, QStringLiteral("unsigned"), true);
  const QByteArray secret = secretOf_(phoneId);
  if (secret.isEmpty()) return refuse(r, 401, QStringLiteral("unknown phone"), true);
  const QString expected = signature(secret, signedText(r.method, r.path, time, nonce, r.body));
  if (!sameInConstantTime(expected.toLatin1(), sig.toLower().toLatin1()))
    return refuse(r, 401, QStringLiteral("signature"), true);
  const qint64 now = now_();
  // Checked only after the signature matches, and not counted as a failure, so a phone whose clock
  // has slipped is not held back.
  if (qAbs(now - time) > kMaxSkewMs) return refuse(r, 401, QStringLiteral("time"), false);
  // Nonces are kept as long as their request's time could still pass.
  for (auto it = nonces_.begin(); it != nonces_.end();) it = it.value() < now ? nonces_.erase(it) : std::next(it);
  const QString key = phoneId + QLatin1Char(' ') + nonce;
  if (nonces_.contains(key)) return refuse(r, 401, QStringLiteral("replay"), false);
  nonces_.insert(key, time + kMaxSkewMs);
  failures_.remove(r.client);
  Verdict v;
  v.phone = phoneId;
  return v;
}

}  // namespace phone
