#include "settings/aboutwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 "));
  // A fixed dialog without minimise and maximise buttons, owned by its parent (no taskbar entry).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  lblTitle = new QLabel(QStringLiteral("quilmo v1.5"));
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setStyleSheet(QStringLiteral("color: black;"));
  QFont f = lblTitle->font();
  f.setPointSizeF(f.pointSizeF() * 1.4);
  f.setBold(true);
  lblTitle->setFont(f);

  // OK is the default button (Enter) and, as every dialog's Esc does, closes the window.
  cmdOK = new QPushButton(QStringLiteral("OK"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->addWidget(lblTitle);
  outer->addSpacing(16);
  outer->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(300, 130)));
}

void AboutWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centred on the owner window.
  if (QWidget* owner = parentWidget()) {
    const QRect g = owner->frameGeometry();
    const QSize own = frameGeometry().size();
    move(g.x() + (g.width() - own.width()) / 2, g.y() + (g.height() - own.height()) / 2);
  }
  cmdOK->setFocus();
}
