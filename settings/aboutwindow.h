#pragma once
// The version window "ﾊﾞｰｼﾞｮﾝ情報 ": the program's name and version, closed with OK (Enter or Esc).
#include <QDialog>

class QLabel;
class QPushButton;

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);

  QLabel* lblTitle = nullptr;
  QPushButton* cmdOK = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};
