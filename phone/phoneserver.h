#pragma once
// The server of the phone page: answers the page's few paths on the home network, each request
// through the gate (phone/requestgate.h), and writes an entry from the phone through the same use
// case as the main window and `quilmo-cli add`, as one action under the book's lock.
//
// An entry carries an id of the phone's own; the ids written are kept in the book with the entry,
// in the same action (".quilmo-phone", the newest 1000), so that an entry the phone sends again
// (it did not hear the answer, or it was offline and sends what waited) is written once.
#include <QAbstractHttpServer>
#include <QStringList>
#include <functional>
#include <memory>

#include "ledger/book.h"
#include "phone/requestgate.h"

namespace phone {

class PhoneServer : public QAbstractHttpServer {
 public:
  // `secretOf`: a paired phone's secret (empty when not paired or forgotten).
  PhoneServer(const ledger::Book& book, std::function<QByteArray(const QString&)> secretOf, QObject* parent = nullptr);
  ~PhoneServer() override;

  // The clock the gate judges request times and hold-backs by (milliseconds since the epoch);
  // the real one unless set before start().
  void setClock(std::function<qint64()> now) { now_ = std::move(now); }

  // Listens on 127.0.0.1, or with `lan` on every IPv4 address of the machine (the home network's
  // among them); `port` 0 takes a free one. Empty on success, else why not.
  QString start(bool lan, quint16 port);
  quint16 port() const { return port_; }
  // The Host header values that name this server.
  QStringList hosts() const { return hosts_; }

  // The file that holds the ids of the entries written from phones.
  static inline const QString kIdsFile = QStringLiteral(".quilmo-phone");

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  QByteArray postEntry(const QByteArray& body, int* status);
  QByteArray postBook(const QByteArray& body, int* status);
  ledger::Book book_;
  std::function<QByteArray(const QString&)> secretOf_;
  std::function<qint64()> now_;
  std::unique_ptr<RequestGate> gate_;
  QStringList hosts_;
  quint16 port_ = 0;
};

}  // namespace phone
