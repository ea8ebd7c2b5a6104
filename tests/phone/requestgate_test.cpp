// The phone page's gate: a signed request of a paired phone passes once; everything else is
// refused with its own status before the book is touched, and an address that keeps sending bad
// signatures is held back for a while.
#include <gtest/gtest.h>

#include "phone/pairing.h"
#include "phone/requestgate.h"

using namespace phone;

namespace {

const QByteArray kSecret = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

class RequestGateTest : public ::testing::Test {
 protected:
  qint64 now = 1'765'600'000'000;
  QSet<QString> forgotten;
  RequestGate gate{{"127.0.0.1:8421", "192.168.1.20:8421"},
                   {"/", "/app.js", "/entry", "/day"},
                   {"/", "/app.js"},
                   [this](const QString& id) { return id == "p1" && !forgotten.contains(id) ? kSecret : QByteArray(); },
                   [this] { return now; }};

  // A request as the page signs it, `skewMs` off the server's clock.
  Request signedRequest(const QString& nonce, qint64 skewMs = 0, const QByteArray& secret = kSecret,
                        const QByteArray& body = QByteArrayLiteral("{\"amount\":\"300\"}")) {
    Request r;
    r.method = "POST";
    r.path = "/entry";
    r.host = "192.168.1.20:8421";
    r.client = "192.168.1.31";
    r.body = body;
    const qint64 t = now + skewMs;
    r.headers[kPhoneHeader] = "p1";
    r.headers[kTimeHeader] = QString::number(t);
    r.headers[kNonceHeader] = nonce;
    r.headers[kSignatureHeader] = signature(secret, signedText(r.method, r.path, t, nonce, r.body));
    return r;
  }
};

}  // namespace

TEST_F(RequestGateTest, ASignedRequestPassesOnceAndEveryOtherIsRefusedWithItsStatus) {
  const Verdict ok = gate.check(signedRequest("00112233445566778899aabbccddeeff"));
  ASSERT_TRUE(ok.allowed()) << ok.reason.toStdString();
  EXPECT_EQ(ok.phone, "p1");

  struct Case {
    const char* name;
    std::function<Request()> make;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"the same request again", [&] { return signedRequest("00112233445566778899aabbccddeeff"); }, 401, "replay"},
      {"no signature", [&] {
         Request r = signedRequest("10112233445566778899aabbccddeeff");
         r.headers.remove(kSignatureHeader);
         return r;
       }, 401, "unsigned"},
      {"another secret", [&] { return signedRequest("20112233445566778899aabbccddeeff", 0, "wrong"); }, 401, "signature"},
      {"a body changed after signing", [&] {
         Request r = signedRequest("30112233445566778899aabbccddeeff");
         r.body = "{\"amount\":\"30000\"}";
         return r;
       }, 401, "signature"},
      {"three minutes old", [&] { return signedRequest("40112233445566778899aabbccddeeff", -3 * 60 * 1000); }, 401, "time"},
      {"a foreign host", [&] {
         Request r = signedRequest("50112233445566778899aabbccddeeff");
         r.host = "attacker.example:8421";
         return r;
       }, 421, "host"},
      {"an oversized body", [&] {
         return signedRequest("60112233445566778899aabbccddeeff", 0, kSecret, QByteArray(RequestGate::kMaxBody + 1, 'x'));
       }, 413, "size"},
      {"a path outside its own", [&] {
         Request r = signedRequest("70112233445566778899aabbccddeeff");
         r.path = "/../Z00";
         return r;
       }, 404, "path"},
      {"a short nonce", [&] { return signedRequest("0011"); }, 401, "unsigned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now += 1;  // no hold-back between the cases: each is judged alone
    const Verdict v = gate.check(c.make());
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.reason, c.reason);
    EXPECT_TRUE(v.phone.isEmpty());
    now += 70'000;  // any hold-back is over
  }
}

TEST_F(RequestGateTest, AForgottenPhoneIsRefusedAndThePageItselfNeedsNoSignature) {
  forgotten.insert("p1");
  EXPECT_EQ(gate.check(signedRequest("00112233445566778899aabbccddeeff")).reason, "unknown phone");
  Request page;
  page.method = "GET";
  page.path = "/";
  page.host = "127.0.0.1:8421";
  page.client = "127.0.0.1";
  EXPECT_TRUE(gate.check(page).allowed());
  page.method = "POST";
  EXPECT_EQ(gate.check(page).status, 401);
}

TEST_F(RequestGateTest, BadSignaturesHoldTheAddressBackLongerEachTime) {
  const Request good = signedRequest("a0112233445566778899aabbccddeeff");
  Request bad = signedRequest("b0112233445566778899aabbccddeeff", 0, "guess");
  EXPECT_EQ(gate.check(bad).reason, "signature");
  EXPECT_EQ(gate.heldBackMs(bad.client), 0);  // one slip is not held against the phone
  bad.headers[kNonceHeader] = "c0112233445566778899aabbccddeeff";
  EXPECT_EQ(gate.check(bad).reason, "signature");
  const qint64 first = gate.heldBackMs(bad.client);
  EXPECT_GT(first, 0);
  EXPECT_EQ(gate.check(good).status, 429);  // even a good request waits
  Request elsewhere = good;
  elsewhere.client = "192.168.1.32";
  EXPECT_TRUE(gate.check(elsewhere).allowed());  // another address is not held back
  now += first;
  bad.headers[kNonceHeader] = "d0112233445566778899aabbccddeeff";
  EXPECT_EQ(gate.check(bad).reason, "signature");
  EXPECT_GT(gate.heldBackMs(bad.client), first);
  now += 60'000;
  Request later = signedRequest("e0112233445566778899aabbccddeeff");
  EXPECT_TRUE(gate.check(later).allowed());
  EXPECT_EQ(gate.heldBackMs(later.client), 0);  // a good request clears the record
}

// The pairing address and its QR code: the secret after "#", the home network's address before
// this computer's, and a code whose three corners hold the finder squares of a QR code.
TEST(PairingTest, TheAddressKeepsTheSecretInItsFragmentAndTheCodeIsAQrCode) {
  const Phone p{"0123456789abcdef", "スマホ", QByteArray(64, 'a')};
  EXPECT_EQ(pairingAddress("http://192.168.1.20:8421/", p), "http://192.168.1.20:8421/#p=0123456789abcdef." + QString(64, 'a'));
  EXPECT_EQ(pageBase({"127.0.0.1:8421", "localhost:8421", "192.168.1.20:8421"}), "http://192.168.1.20:8421/");
  EXPECT_EQ(pageBase({"127.0.0.1:8421", "localhost:8421"}), "http://127.0.0.1:8421/");

  const QList<QList<bool>> code = qrModules(pairingAddress("http://192.168.1.20:8421/", p));
  ASSERT_GE(code.size(), 21);
  const int n = int(code.size());
  for (const auto& row : code) ASSERT_EQ(row.size(), n);
  // A finder square: a dark 7x7 ring around a light ring around a dark 3x3 centre.
  auto finderAt = [&](int top, int left) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool ring = y == 0 || y == 6 || x == 0 || x == 6;
        const bool centre = y >= 2 && y <= 4 && x >= 2 && x <= 4;
        if (code[top + y][left + x] != (ring || centre)) return false;
      }
    return true;
  };
  EXPECT_TRUE(finderAt(0, 0));
  EXPECT_TRUE(finderAt(0, n - 7));
  EXPECT_TRUE(finderAt(n - 7, 0));
}
