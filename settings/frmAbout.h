#pragma once
// The version window "ﾊﾞｰｼﾞｮﾝ情報 ": the program's name and version, closed with OK (Enter or Esc).
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  QLabel* lblTitle = nullptr;
  QPushButton* cmdOK = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};
