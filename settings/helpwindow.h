#pragma once
// The help window: shows the help file "quilmo15.hlp" of the data folder when there is one
// (HTML or plain text, CP932 like every file of the book), else the help built into the program.
#include <QString>
#include <QWidget>
#include "ledger/book.h"

class QPushButton;
class QTextBrowser;

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  // A window on `book`.
  explicit HelpWindow(const ledger::Book& book, QWidget* parent = nullptr);

  // Loads the help text into the browser and shows its contents page. Returns why the help file
  // could not be read (the built-in help is shown then), or an empty text.
  QString loadHelp();
  // Whether the text shown came from the data folder's help file.
  bool showsHelpFile() const { return fromFile_; }

  // The path of the help built into the program.
  static QString builtInHelpPath();

  QTextBrowser* helpBrowser = nullptr;
  QPushButton* cmdClose = nullptr;

 private:
  bool fromFile_ = false;
 private:
  ledger::Book book_;  // the book this window works on
};
