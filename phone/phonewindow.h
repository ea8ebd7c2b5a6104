#pragma once
// "ﾌｧｲﾙ(&F)" → "スマホから入力(&M)...": starts and stops the phone page's server inside the program,
// pairs a phone (its address as a QR code to scan) and forgets one. The server keeps running
// while the window is closed, until "停止" or the end of the program; what a phone records shows
// in the main window as any other program's change does.
#include <QDialog>
#include <memory>

#include "ledger/book.h"
#include "phone/phones.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace phone {
class PhoneServer;
}

class PhoneWindow : public QDialog {
  Q_OBJECT
 public:
  PhoneWindow(const ledger::Book& book, QWidget* parent = nullptr);
  ~PhoneWindow() override;

  // The server, while it runs (for the tests).
  phone::PhoneServer* server() const { return server_.get(); }

  QCheckBox* chkLan = nullptr;
  QPushButton* cmdStart = nullptr;
  QLabel* lblAddress = nullptr;
  QLineEdit* txtName = nullptr;
  QPushButton* cmdPair = nullptr;
  QLabel* picCode = nullptr;
  QLabel* lblPairing = nullptr;
  QListWidget* lstPhones = nullptr;
  QPushButton* cmdForget = nullptr;

 private:
  void startOrStop();
  void pair();
  void forget();
  void showPhones();
  void showState();
  void growToContent();
  ledger::Book book_;
  phone::PhoneList phones_;
  std::unique_ptr<phone::PhoneServer> server_;
};
