// "スマホから入力" in the main window: the window starts the server inside the program (this
// computer only when the box is unticked), pairs a phone with a QR code of its address, and an
// entry the phone sends shows in the main window by itself; a forgotten phone is refused.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

#include "common/testsupport.h"
#include "entry/mainwindow.h"
#include "ledger/clock.h"
#include "phone/phones.h"
#include "phone/phoneserver.h"
#include "phone/phonewindow.h"
#include "platform/flexgrid.h"

namespace {

class PhoneWindowTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ledger::setToday(std::nullopt);
    writeLinesCrLf("口座名.dat", {"銀行"});
    writeLinesCrLf("menuna.dat", sixteenLineMenu());
  }
  // A signed POST /entry as the page sends it; the HTTP status.
  static int send(quint16 port, const phone::Phone& ph, const QString& id) {
    const QByteArray body = QJsonDocument(QJsonObject{{"id", id}, {"account", "現金"}, {"category", "食費"},
                                                      {"product", "おにぎり"}, {"amount", "150"}})
                                .toJson(QJsonDocument::Compact);
    const qint64 t = QDateTime::currentMSecsSinceEpoch();
    const QByteArray nonce = QByteArray::number(t, 16).rightJustified(32, '0');
    const QString sig = phone::signature(ph.secret, phone::signedText("POST", "/entry", t, QString::fromLatin1(nonce), body));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return 0;
    s.write("POST /entry HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nX-Quilmo-Phone: " + ph.id.toLatin1() +
            "\r\nX-Quilmo-Time: " + QByteArray::number(t) + "\r\nX-Quilmo-Nonce: " + nonce +
            "\r\nX-Quilmo-Signature: " + sig.toLatin1() + "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains("\r\n\r\n{") && timer.elapsed() < 5000) {
      QTest::qWait(10);  // the server answers from this thread's event loop
      got += s.readAll();
    }
    return got.mid(9, 3).toInt();
  }
};

}  // namespace

TEST_F(PhoneWindowTest, APairedPhonesEntryShowsInTheMainWindowAndAForgottenPhoneIsRefused) {
  MainWindow w(book);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int rows = w.MSFlexGrid1->rows();
  w.mnuPhone->trigger();
  PhoneWindow* phoneWindow = w.findChild<PhoneWindow*>();
  ASSERT_NE(phoneWindow, nullptr);
  EXPECT_FALSE(phoneWindow->chkLan->isChecked());  // by default only this computer is served
  QTest::mouseClick(phoneWindow->cmdStart, Qt::LeftButton);
  ASSERT_NE(phoneWindow->server(), nullptr);
  EXPECT_TRUE(phoneWindow->lblAddress->text().startsWith("待ち受け中: http://127.0.0.1:"));
  EXPECT_TRUE(phoneWindow->lblAddress->text().endsWith("（このパソコンからだけ）"));
  const quint16 port = phoneWindow->server()->port();

  QTest::mouseClick(phoneWindow->cmdPair, Qt::LeftButton);
  ASSERT_FALSE(phoneWindow->picCode->pixmap().isNull());
  // The whole code is shown, its quiet zone included: a camera cannot read a clipped one.
  // (QTest::qWaitFor and gtest's own checks: QTRY_* only return from the test on a failure.)
  const QSize code = phoneWindow->picCode->pixmap().size();
  // The advice below it is whole too, and not drawn over by the code.
  const QLabel* advice = phoneWindow->lblPairing;
  const auto shown = [&] {
    const QRect r = phoneWindow->picCode->contentsRect();
    return r.width() >= code.width() && r.height() >= code.height() &&
           !phoneWindow->picCode->geometry().intersects(advice->geometry()) &&
           advice->height() >= advice->heightForWidth(advice->width());
  };
  EXPECT_TRUE(QTest::qWaitFor(shown, 2000))
      << "the code's picture is " << code.width() << "x" << code.height() << ", its label "
      << phoneWindow->picCode->contentsRect().width() << "x" << phoneWindow->picCode->contentsRect().height()
      << " at " << phoneWindow->picCode->y() << "; the advice at " << advice->y() << ", " << advice->height()
      << " high of " << advice->heightForWidth(advice->width());
  EXPECT_EQ(phoneWindow->lstPhones->count(), 1);
  EXPECT_TRUE(phoneWindow->lblPairing->text().contains("いまはこのパソコンからしか開けません"));
  const phone::PhoneList phones = phone::PhoneList::load(book);
  ASSERT_EQ(phones.phones().size(), 1);
  const phone::Phone ph = phones.phones().first();

  EXPECT_EQ(send(port, ph, "entry-from-phone-1"), 200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.MSFlexGrid1->rows() == rows + 1; }, 5000)) << w.MSFlexGrid1->rows();
  EXPECT_EQ(w.MSFlexGrid1->textMatrix(1, 1), "おにぎり");

  // Closed, the window keeps serving; forgotten, the phone is refused.
  phoneWindow->close();
  EXPECT_EQ(send(port, ph, "entry-from-phone-2"), 200);
  w.mnuPhone->trigger();
  EXPECT_EQ(w.findChildren<PhoneWindow*>().size(), 1);
  phoneWindow->lstPhones->setCurrentRow(0);
  QTest::mouseClick(phoneWindow->cmdForget, Qt::LeftButton);
  EXPECT_EQ(phoneWindow->lstPhones->count(), 0);
  EXPECT_EQ(send(port, ph, "entry-from-phone-3"), 401);

  QTest::mouseClick(phoneWindow->cmdStart, Qt::LeftButton);  // 停止
  EXPECT_EQ(phoneWindow->server(), nullptr);
  EXPECT_EQ(send(port, ph, "entry-from-phone-4"), 0);  // nothing listens
}
