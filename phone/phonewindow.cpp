/*
 * A modeless dialog that runs the phone server for one book and pairs phones with it. The paired
 * list is loaded once into phones_, and the server held in server_ looks secrets up there. pair
 * and forget change that list and save it through PhoneList. After each change, showState brings
 * the start button, the network checkbox, the forget button and the address line back in step with
 * server_ and the selection.
 */
#include "phone/phonewindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "phone/pairing.h"
#include "phone/phoneserver.h"
#include "platform/messages.h"
#include "platform/named.h"

using platform::named;

namespace {

// The QR code as a picture: each module `scale` pixels, with a quiet zone of four modules.
QPixmap codePicture(const QList<QList<bool>>& code, int scale) {
  // n is the code's width in modules: e.g. 29 modules at scale 4 make a 148-pixel square, (29 + 8)
  // * 4. An empty code gives a plain white square, just the quiet zone.
  const int n = int(code.size());
  QImage image((n + 8) * scale, (n + 8) * scale, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code[y][x]) p.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
  return QPixmap::fromImage(image);
}

}  // namespace

PhoneWindow::PhoneWindow(const ledger::Book& book, QWidget* parent)
    : QDialog(parent), book_(book), phones_(phone::PhoneList::load(book)) {
  setObjectName(QStringLiteral("frmPhone"));
  setWindowTitle(QStringLiteral("スマホから入力"));
  setModal(false);

  chkLan = named<QCheckBox>("chkLan", QStringLiteral("家のネットワークから受け付ける（スマホから使うとき）"));
  chkLan->setChecked(false);  // this computer only unless the user asks for the home network
  cmdStart = named<QPushButton>("cmdStart", QStringLiteral("開始"));
  lblAddress = named<QLabel>("lblAddress");
  lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblAddress->setWordWrap(true);
  // The proposed name counts the phones already paired: with two saved, it is スマホ 3.
  txtName = named<QLineEdit>("txtName", QStringLiteral("スマホ %1").arg(phones_.phones().size() + 1));
  cmdPair = named<QPushButton>("cmdPair", QStringLiteral("スマホを登録"));
  picCode = named<QLabel>("picCode");
  picCode->setAlignment(Qt::AlignCenter);
  lblPairing = named<QLabel>("lblPairing");
  lblPairing->setWordWrap(true);
  lstPhones = named<QListWidget>("lstPhones");
  lstPhones->setMaximumHeight(90);
  cmdForget = named<QPushButton>("cmdForget", QStringLiteral("登録を消す"));

  auto* layout = new QVBoxLayout(this);
  auto* serverRow = new QHBoxLayout;
  serverRow->addWidget(chkLan, 1);
  serverRow->addWidget(cmdStart);
  layout->addLayout(serverRow);
  layout->addWidget(lblAddress);
  auto* pairRow = new QHBoxLayout;
  pairRow->addWidget(new QLabel(QStringLiteral("名前")));
  pairRow->addWidget(txtName, 1);
  pairRow->addWidget(cmdPair);
  layout->addLayout(pairRow);
  layout->addWidget(picCode);
  layout->addWidget(lblPairing);
  layout->addWidget(new QLabel(QStringLiteral("登録したスマホ")));
  layout->addWidget(lstPhones);
  auto* forgetRow = new QHBoxLayout;
  forgetRow->addStretch(1);
  forgetRow->addWidget(cmdForget);
  layout->addLayout(forgetRow);

  connect(cmdStart, &QPushButton::clicked, this, &PhoneWindow::startOrStop);
  connect(cmdPair, &QPushButton::clicked, this, &PhoneWindow::pair);
  connect(cmdForget, &QPushButton::clicked, this, &PhoneWindow::forget);
  // A change of selection only needs the forget button's state refreshed.
  connect(lstPhones, &QListWidget::currentRowChanged, this, [this] { showState(); });
  showPhones();
  showState();
}

PhoneWindow::~PhoneWindow() = default;

void PhoneWindow::startOrStop() {
  if (server_) {
    // Stopping drops the server and also the pairing code shown, because the code's address named
    // that server.
    server_.reset();
    picCode->clear();
    picCode->setMinimumSize(0, 0);
    lblPairing->clear();
    showState();
    return;
  }
  // The secret lookup reads phones_ each time it is called, so phones paired or forgotten while
  // the server runs are seen by it.
  auto server = std::make_unique<phone::PhoneServer>(book_, [this](const QString& id) { return phones_.secretOf(id); });
  if (const QString problem = server->start(chkLan->isChecked(), 8421); !problem.isEmpty()) {
    // Another program may use the usual port: any free one does, the QR code carries it.
    server = std::make_unique<phone::PhoneServer>(book_, [this](const QString& id) { return phones_.secretOf(id); });
    if (const QString again = server->start(chkLan->isChecked(), 0); !again.isEmpty()) {
      platform::message(this, again, true);
      return;
    }
  }
  server_ = std::move(server);
  showState();
}

void PhoneWindow::pair() {
  // Pairing needs the server's host names, so it starts the server first; if that fails, nothing
  // is paired.
  if (!server_) startOrStop();
  if (!server_) return;
  const QString name = txtName->text().trimmed().isEmpty() ? QStringLiteral("スマホ") : txtName->text().trimmed();
  const phone::Phone ph = phones_.pair(name);
  if (ph.id.isEmpty()) {
    platform::message(this, QStringLiteral("スマホの登録を保存できません（%1）").arg(phone::PhoneList::fileOf(book_)), true);
    return;
  }
  const QString address = phone::pairingAddress(phone::pageBase(server_->hosts()), ph);
  const QPixmap code = codePicture(phone::qrModules(address), 4);
  picCode->setPixmap(code);
  // Never squeezed by the wrapped texts around it: a camera cannot read a clipped code.
  picCode->setMinimumSize(code.size());
  QString advice = QStringLiteral("「%1」のカメラでこの QR コードを読み取り、開いたページをホーム画面に追加してください。"
                                  "この QR コードはほかの人に見せないでください。")
                       .arg(ph.name);
  if (!chkLan->isChecked())
    advice += QStringLiteral("\nいまはこのパソコンからしか開けません。スマホで使うには「停止」し、"
                             "「家のネットワークから受け付ける」を選んで「開始」してから、もう一度登録してください。");
  lblPairing->setText(advice);
  // The next proposed name is counted after this phone was added.
  txtName->setText(QStringLiteral("スマホ %1").arg(phones_.phones().size() + 1));
  showPhones();
  growToContent();
}

void PhoneWindow::forget() {
  const int row = lstPhones->currentRow();
  // With no selection the row is -1, and nothing is done.
  if (row < 0 || row >= phones_.phones().size()) return;
  const phone::Phone ph = phones_.phones().at(row);
  if (!phones_.forget(ph.id)) {
    platform::message(this, QStringLiteral("登録を消せません（%1）").arg(phone::PhoneList::fileOf(book_)), true);
    return;
  }
  picCode->clear();
  // The code on show may be the forgotten phone's, so it is removed whichever phone it belonged
  // to.
  picCode->setMinimumSize(0, 0);
  lblPairing->setText(QStringLiteral("「%1」の登録を消しました。そのスマホからは記録できません。").arg(ph.name));
  showPhones();
}

void PhoneWindow::growToContent() {
  // A layout of wrapped texts leaves the window's height as it was: it is made tall enough here
  // for the code and the texts at the window's width.
  layout()->activate();
  // The window only grows here: a window already taller than needed keeps its height.
  if (const int h = heightForWidth(width()); h > height()) resize(width(), h);
}

void PhoneWindow::showPhones() {
  // Clearing the list also clears its selection, which showState then reflects in the forget
  // button.
  lstPhones->clear();
  for (const phone::Phone& ph : phones_.phones()) lstPhones->addItem(ph.name);
  showState();
}

void PhoneWindow::showState() {
  cmdStart->setText(server_ ? QStringLiteral("停止") : QStringLiteral("開始"));
  // The listening address is chosen at start, so the checkbox is locked while the server runs.
  chkLan->setEnabled(!server_);
  cmdForget->setEnabled(lstPhones->currentRow() >= 0);
  if (!server_) {
    lblAddress->setText(QStringLiteral("止まっています。"));
    return;
  }
  const QString base = phone::pageBase(server_->hosts());
  lblAddress->setText(chkLan->isChecked()
                          ? QStringLiteral("待ち受け中: %1（家のネットワークから受け付けています）").arg(base)
                          : QStringLiteral("待ち受け中: %1（このパソコンからだけ）").arg(base));
}
