/*
 * Builds a top-level help window holding a text browser, a "目次へ" button that scrolls back to the
 * top, and a close button that Esc also triggers. loadHelp asks settings::loadHelpText for the
 * book's help file, falling back to the built-in resource. It shows the text as HTML or plain text
 * and titles the window by its source. The window deletes itself on close, so a pointer to it is
 * dangling afterwards.
 */
#include "settings/helpwindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "settings/settings_logic.h"

// The built-in help document lives in a Qt resource of this static library; registering it
// here keeps the linker from dropping it.
static void registerHelpResource() { Q_INIT_RESOURCE(quilmohelp); }

QString HelpWindow::builtInHelpPath() {
  // Registered on every call, so the resource path resolves even when this static is used without
  // a window.
  registerHelpResource();
  return QStringLiteral(":/help/quilmo15.html");
}

HelpWindow::HelpWindow(const ledger::Book& book, QWidget* parent) : QWidget(parent, Qt::Window), book_(book) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QStringLiteral("QUILMO ヘルプ"));
  setAttribute(Qt::WA_DeleteOnClose);

  helpBrowser = new QTextBrowser;
  helpBrowser->setObjectName(QStringLiteral("helpBrowser"));
  helpBrowser->setOpenLinks(true);
  // Links are followed inside the browser and not handed to the desktop's browser.
  helpBrowser->setOpenExternalLinks(false);

  cmdClose = new QPushButton(QStringLiteral("閉じる"));
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  auto* toTop = new QPushButton(QStringLiteral("目次へ"));
  toTop->setObjectName(QStringLiteral("cmdContents"));
  connect(toTop, &QPushButton::clicked, this, [this] {
    helpBrowser->moveCursor(QTextCursor::Start);
    helpBrowser->ensureCursorVisible();
  });
  buttons->addWidget(toTop);
  buttons->addStretch(1);
  buttons->addWidget(cmdClose);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(helpBrowser, 1);
  outer->addLayout(buttons);
  resize(760, 680);
}

QString HelpWindow::loadHelp() {
  const settings::HelpText h = settings::loadHelpText(book_, builtInHelpPath());
  fromFile_ = h.fromFile;
  // mightBeRichText is a heuristic, so a plain-text help file keeps its "<" characters visible
  // instead of losing them to HTML parsing.
  if (Qt::mightBeRichText(h.text))
    helpBrowser->setHtml(h.text);
  else
    helpBrowser->setPlainText(h.text);
  // Setting new text leaves the view wherever it was, so the contents page at the start is shown
  // explicitly.
  helpBrowser->moveCursor(QTextCursor::Start);
  setWindowTitle(fromFile_ ? QStringLiteral("QUILMO ヘルプ (quilmo15.hlp)") : QStringLiteral("QUILMO ヘルプ"));
  return h.problem;
}
