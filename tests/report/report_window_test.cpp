// The report window: its controls, the activation, "集計処理" in both layouts, the file output,
// printing to a PDF file, the refusals that keep the window usable, and the main window's menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include "entry/mainwindow.h"
#include "platform/printer.h"
#include "report/reportwindow.h"
#include "report/reportbook.h"
#include "settings/helpwindow.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QStringList itemsOf(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
  return items;
}

// What a window shows for the report's lines: each line followed by a line end.
QString shownText(const QStringList& lines) { return lines.join("\n") + "\n"; }

// The text of a PDF file as pdftotext reads it, with its layout; a file it has to mend to read
// (a complaint on its error output) fails the test.
QString pdfText(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext (poppler-utils) could not read " << path.toStdString() << ": "
                  << p.readAllStandardError().toStdString();
    return QString();
  }
  EXPECT_EQ(p.readAllStandardError().toStdString(), "") << path.toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A text without any blanks (ASCII or ideographic): what is left of a line whatever spacing a
// PDF reader puts between the glyphs. The characters stay as they are: a reader that gives the
// radical ⽬ for 目 gives a text that a search for 目 does not find.
QString withoutBlanks(const QString& s) {
  static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
  return QString(s).remove(blanks);
}

// The printed lines of a PDF's text (pages run on), blanks removed, empty lines left out.
QStringList printedLines(const QString& pdf) {
  QStringList out;
  for (const QString& line : pdfText(pdf).split(QRegularExpression("[\n\f]"))) {
    const QString bare = withoutBlanks(line);
    if (!bare.isEmpty()) out.append(bare);
  }
  return out;
}

QStringList withoutBlanks(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines)
    if (!withoutBlanks(l).isEmpty()) out.append(withoutBlanks(l));
  return out;
}

// What "quickly" means here: well under a second in an optimised build; the sanitizer build
// runs many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kQuickMs = 30000;
#else
constexpr qint64 kQuickMs = 3000;
#endif

int pdfPages(const QString& path) { return int(pdfText(path).count(QLatin1Char('\f'))); }

}  // namespace

class ReportWindowTest : public ReportTest {
 protected:
  void TearDown() override {
    platform::setPrinterChoice(nullptr);
    ReportTest::TearDown();
  }

  // Sets the range boxes as a user types them.
  static void setRange(ReportWindow& w, const QString& y1, const QString& m1, const QString& y2, const QString& m2) {
    w.Combo1->setEditText(y1);
    w.Combo2->setEditText(m1);
    w.Combo3->setEditText(y2);
    w.Combo4->setEditText(m2);
  }

  // Print to this PDF file instead of showing the print dialog; counts the dialogs.
  void printTo(const QString& pdf) {
    platform::setPrinterChoice([this, pdf](QPrinter& printer, QWidget*) {
      ++printDialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return true;
    });
  }

  int printDialogs = 0;

  // Makes `w` the active window as a click into it would, and waits until the program has it
  // so. (QTest::qWaitForWindowActive would not do for the report window or help: a window
  // belonging to the main window counts as active there while the main window is.)
  static bool activated(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
  }
};

TEST_F(ReportWindowTest, ControlsAndTheirFirstContents) {
  ReportWindow w(book);
  EXPECT_EQ(w.windowTitle(), "印刷");
  EXPECT_FALSE(w.isModal());
  EXPECT_TRUE(w.Option1->isChecked());
  EXPECT_FALSE(w.Option2->isChecked());
  EXPECT_EQ(w.Option1->text(), "全部");
  EXPECT_EQ(w.Option2->text(), "小計");
  EXPECT_EQ(w.Command4->text(), "集計処理");
  EXPECT_EQ(w.Command1->text(), "印刷");
  EXPECT_EQ(w.Command3->text(), "ファイル出力");
  EXPECT_EQ(w.Command2->text(), "キャンセル");
  EXPECT_EQ(w.tfont->text(), "9");
  EXPECT_EQ(w.Text2->text(), "QUILMO.TXT");
  EXPECT_EQ(w.Label5->text(), "");
  EXPECT_EQ(w.Text1->toPlainText(), "");
  EXPECT_EQ(w.Text1->font().family(), platform::fixedPitchFamily());
  EXPECT_EQ(w.Text1->font().pointSizeF(), 9.0);
  EXPECT_EQ(w.Text1->lineWrapMode(), QPlainTextEdit::NoWrap);
  for (const char* name : {"Combo1", "Combo2", "Combo3", "Combo4", "Option1", "Option2", "Command4", "tfont", "Label5",
                           "Text1", "Command1", "Command3", "Text2", "Command2"})
    EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(ReportWindowTest, TheFixedPitchFontIsOneTheSystemHas) {
  // "ＭＳ ゴシック" where installed, else the CJK stand-in; either way a font that exists here.
  const QString family = platform::fixedPitchFamily();
  EXPECT_TRUE(family == "ＭＳ ゴシック" || family == "Noto Sans Mono CJK JP");
  EXPECT_EQ(QFontInfo(platform::fixedPitchFont(9)).family(), family);
}

TEST_F(ReportWindowTest, EveryActivationSetsTheBoxesBackToThisMonthAndFillsTheListsOnce) {
  ReportWindow w(book);
  w.activate();
  w.Option2->setChecked(true);
  setRange(w, "2020", "3", "24", "7");
  w.activate();
  const QStringList years{" 2025", " 2024", " 2023", " 2022", " 2021", " 2020", " 2019", " 2018", " 2017", " 2016", " 2015"};
  const QStringList months{" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", " 10", " 11", " 12"};
  EXPECT_EQ(itemsOf(w.Combo1), years);
  EXPECT_EQ(itemsOf(w.Combo3), years);
  EXPECT_EQ(itemsOf(w.Combo2), months);
  EXPECT_EQ(itemsOf(w.Combo4), months);
  EXPECT_EQ(w.Combo1->currentText(), "2025");
  EXPECT_EQ(w.Combo2->currentText(), "02");
  EXPECT_EQ(w.Combo3->currentText(), "2025");
  EXPECT_EQ(w.Combo4->currentText(), "02");
  EXPECT_TRUE(w.Option2->isChecked());  // the layout stays as chosen
}

TEST_F(ReportWindowTest, BothLayoutsOfABookAcrossAYearEnd) {
  writeBook();
  ReportWindow w(book);
  w.activate();
  setRange(w, "2024", " 11", "2025", "2");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.Text1->toPlainText(), shownText(kFullYearEnd));
  EXPECT_EQ(w.Label5->text(), "");
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(messages.isEmpty());

  w.Option2->setChecked(true);
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.Text1->toPlainText(), shownText(kSubtotalYearEnd));
  EXPECT_EQ(w.Label5->text(), "");
  EXPECT_EQ(beeps, 2);

  // Ten months in "小計": built all the same, with the request for a shorter range.
  setRange(w, "2024", "5", "2025", "2");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.Label5->text(), "範囲を少なくめに!");
  EXPECT_EQ(w.Text1->toPlainText().split("\n").value(1),
            "【項目　】 24年05月 24年06月 24年07月 24年08月 24年09月 24年10月 24年11月 24年12月 25年01月 25年02月");
}

TEST_F(ReportWindowTest, AWrongRangeEmptiesTheReportAndSaysSo) {
  writeBook();
  ReportWindow w(book);
  w.activate();
  w.Text1->setPlainText("前の集計");
  setRange(w, "2025", "3", "2025", "2");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.Text1->toPlainText(), "");
  EXPECT_EQ(w.Label5->text(), "範囲指定が間違っています");
  EXPECT_EQ(beeps, 0);
}

TEST_F(ReportWindowTest, AnUnusableMenuOrFontSizeIsReportedAndTheWindowStaysUsable) {
  writeBook();
  ReportWindow w(book);
  w.activate();
  setRange(w, "2024", "11", "2025", "2");
  w.Text1->setPlainText("編集中の集計");

  QFile::remove(path("menuna.dat"));
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"menuna.dat がありません。集計できません"});
  EXPECT_EQ(w.Text1->toPlainText(), "編集中の集計");

  messages.clear();
  QStringList menu = reportMenu();
  menu.append("予備,");
  writeLinesCrLf("menuna.dat", menu);
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"menuna.dat の行が 17 行あります（16 行までです）。集計できません"});
  EXPECT_EQ(w.Text1->toPlainText(), "編集中の集計");

  writeLinesCrLf("menuna.dat", reportMenu());
  for (const char* bad : {"0", "abc", "", "200"}) {
    messages.clear();
    w.tfont->setText(bad);
    QTest::mouseClick(w.Command4, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{report::kFontSizeRefused}) << bad;
    EXPECT_EQ(w.Text1->toPlainText(), "編集中の集計");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(messages, (QStringList{report::kFontSizeRefused, report::kFontSizeRefused})) << bad;
  }
  EXPECT_TRUE(endedWith.isEmpty());  // the program goes on: nothing ends it

  // With a usable size the same window builds the report, in that size.
  messages.clear();
  w.tfont->setText("12");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(w.Text1->toPlainText(), shownText(kFullYearEnd));
  EXPECT_EQ(w.Text1->font().pointSizeF(), 12.0);
}

TEST_F(ReportWindowTest, FilesReadOnlyInPartAreNamedAfterTheReport) {
  writeLinesCrLf("G002502.D20", {"0203パン,2, 198", "0204ケーキ,甘い,2, 400"});
  ReportWindow w(book);
  w.activate();
  setRange(w, "2025", "2", "2025", "2");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  EXPECT_EQ(w.Text1->toPlainText().split("\n").value(2), "【食費         198】:03パン(198)");
  EXPECT_EQ(messages, QStringList{"読めない行のあるファイルがありました。読めたところまでを集計しています。\n"
                                  "G002502.D20 の 2 行目が読めません（項目数が合いません）。この行から後は集計に入れていません"});
}

TEST_F(ReportWindowTest, FileOutputWritesTheEditedTextAndReportsWhatCannotBeWritten) {
  writeBook();
  ReportWindow w(book);
  w.activate();
  setRange(w, "2024", "11", "2025", "2");
  w.Option2->setChecked(true);
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(bytesOf("QUILMO.TXT"), crlf(kSubtotalYearEnd + QStringList{""}));
  EXPECT_TRUE(messages.isEmpty());

  // Edited by hand, written with the edits under another name.
  w.Text1->moveCursor(QTextCursor::Start);
  w.Text1->insertPlainText("家計 ");  // typed through the input method
  w.Text2->setText("edited.txt");
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  QStringList edited = kSubtotalYearEnd;
  edited[0] = "家計 " + edited[0];
  EXPECT_EQ(bytesOf("edited.txt"), crlf(edited + QStringList{""}));

  // A character CP932 cannot hold: said before writing; the file stays as it was.
  const QByteArray before = bytesOf("edited.txt");
  w.Text1->insertPlainText("🍣");
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"edited.txt に書き出せません。1 行目の「🍣」は Shift-JIS(CP932) にない文字です。"
                                  "直してからもう一度出力してください"});
  EXPECT_EQ(bytesOf("edited.txt"), before);

  messages.clear();
  w.Text1->undo();
  w.Text2->setText("no/such/folder.txt");
  QTest::mouseClick(w.Command3, Qt::LeftButton);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.value(0).startsWith("no/such/folder.txt に書き込めませんでした（そのフォルダーがありません"))
      << messages.value(0).toStdString();
}

TEST_F(ReportWindowTest, PrintingToAPdfFileHoldsTheReportsLines) {
  writeBook();
  ReportWindow w(book);
  w.activate();
  setRange(w, "2024", "11", "2025", "2");
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  const QString pdf = path("full.pdf");
  printTo(pdf);
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(printDialogs, 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  // What the window shows, line for line.
  EXPECT_EQ(printedLines(pdf), withoutBlanks(w.Text1->toPlainText().split('\n')));
  EXPECT_EQ(w.Text1->toPlainText(), shownText(kFullYearEnd));

  w.Option2->setChecked(true);
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  const QString pdf2 = path("subtotal.pdf");
  printTo(pdf2);
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(printedLines(pdf2), withoutBlanks(w.Text1->toPlainText().split('\n')));
  EXPECT_EQ(w.Text1->toPlainText(), shownText(kSubtotalYearEnd));
  EXPECT_EQ(pdfPages(pdf2), 1);
}

// A printed text read back from the PDF gives the characters printed, also those that the CJK
// font draws with one glyph for two characters (口 and the radical ⼝, ・ and ‧, 〈 and 〈,
// ‘ and ʻ, ～ and 〜, 亀 and ⻲, the ideographic space and the em space, a space and a tab), and
// the digits after a Latin letter, which shaping would draw with glyphs that no character names.
TEST_F(ReportWindowTest, APrintedPdfGivesBackTheCharactersPrinted) {
  const QStringList texts[] = {
      {"口座ごとの月末残高", "食費・日用品 1,234", "入力 品目 日付 支出Ｅ 5,000円"},
      {"〈メモ〉‘引用’", "亀の子たわし　(全角の空白)", "ATM手数料 220", "10時～12時 ー －"},
  };
  for (const QStringList& lines : texts) {
    for (const double points : {9.0, 12.0}) {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      const QString pdf = path("chars.pdf");
      printer.setOutputFileName(pdf);
      ASSERT_EQ(platform::printText(printer, platform::fixedPitchFont(points), lines.join("\n") + "\n"), QString());
      EXPECT_EQ(printedLines(pdf), withoutBlanks(lines)) << points;
    }
  }
}

TEST_F(ReportWindowTest, ACancelledPrintSaysNothingAndAFailedOneSaysWhy) {
  ReportWindow w(book);
  w.Text1->setPlainText("集計");
  platform::setPrinterChoice([](QPrinter&, QWidget*) { return false; });
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_TRUE(messages.isEmpty());

  const QString pdf = path("missing/report.pdf");
  printTo(pdf);
  QTest::mouseClick(w.Command1, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"印刷できませんでした（" + pdf + " を使えません）"});
  EXPECT_TRUE(w.isEnabled());
}

TEST_F(ReportWindowTest, LongLinesContinueOnTheNextPrintedLineAndFullPagesOnANewPage) {
  // One line far wider than the page, then enough lines for several pages.
  QStringList lines;
  QString wide;
  for (int i = 0; i < 40; ++i) wide += QStringLiteral("明細%1(%2)").arg(i, 2, 10, QLatin1Char('0')).arg(1000 + i);
  lines.append(wide);
  for (int i = 1; i <= 150; ++i) lines.append(QStringLiteral("行%1 食費").arg(i, 3, 10, QLatin1Char('0')));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = path("long.pdf");
  printer.setOutputFileName(pdf);
  ASSERT_EQ(platform::printText(printer, platform::fixedPitchFont(12), lines.join("\n") + "\n"), QString());

  const QStringList printed = printedLines(pdf);
  ASSERT_GT(printed.size(), 151);
  // The wide line comes out whole over the first printed lines, each of them shorter than it.
  const qsizetype wideLines = printed.size() - 150;
  EXPECT_EQ(printed.mid(0, wideLines).join(""), withoutBlanks(wide));
  for (const QString& piece : printed.mid(0, wideLines)) EXPECT_LT(piece.size(), wide.size());
  EXPECT_EQ(printed.mid(wideLines), withoutBlanks(lines.mid(1)));
  EXPECT_GE(pdfPages(pdf), 3);
}

TEST_F(ReportWindowTest, TheMainWindowsPrintMenuOpensOneReportWindowBesideIt) {
  writeLinesCrLf("口座名.dat", {"銀行"});
  MainWindow main(book);
  main.show();
  EXPECT_TRUE(main.mnuPrint->isEnabled());
  EXPECT_EQ(main.mnuPrint->text(), "印刷(&P)...");
  EXPECT_EQ(main.mnuPrint->shortcut(), QKeySequence("Ctrl+P"));
  main.mnuPrint->trigger();
  QList<ReportWindow*> open = main.findChildren<ReportWindow*>();
  ASSERT_EQ(open.size(), 1);
  EXPECT_TRUE(open[0]->isVisible());
  EXPECT_FALSE(open[0]->isModal());
  EXPECT_TRUE(open[0]->property("quilmoWindow").toBool());
  main.mnuPrint->trigger();
  EXPECT_EQ(main.findChildren<ReportWindow*>().size(), 1);
  // "キャンセル" closes it.
  QTest::mouseClick(open[0]->Command2, Qt::LeftButton);
  EXPECT_FALSE(open[0]->isVisible());
}

TEST_F(ReportWindowTest, EveryReturnFromTheMainWindowSetsTheRangeBackToThisMonth) {
  writeBook();
  writeLinesCrLf("口座名.dat", {"銀行"});
  MainWindow main(book);
  main.show();
  ASSERT_TRUE(activated(&main));
  main.mnuPrint->trigger();
  ReportWindow* w = main.findChild<ReportWindow*>();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(activated(w));
  const auto range = [w] {
    return QStringList{w->Combo1->currentText(), w->Combo2->currentText(), w->Combo3->currentText(),
                       w->Combo4->currentText()};
  };
  const QStringList thisMonth{"2025", "02", "2025", "02"};
  EXPECT_EQ(range(), thisMonth);  // the first showing

  // Away to a window that is not one of the program's and back: the range stays as chosen.
  main.mnuhlp->trigger();  // opens help, which takes the focus
  HelpWindow* help = main.findChild<HelpWindow*>();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(activated(w));
  const QStringList chosen{"2023", "11", "2024", "02"};
  setRange(*w, chosen[0], chosen[1], chosen[2], chosen[3]);
  QWidget elsewhere;  // as another application would be
  QMessageBox box(QMessageBox::Information, "QUILMO", "お知らせ", QMessageBox::Ok);
  box.setWindowModality(Qt::NonModal);
  const std::pair<const char*, QWidget*> notReturns[] = {
      {"another application", &elsewhere}, {"a message box", &box}, {"help", help}};
  for (const auto& [what, away] : notReturns) {
    away->show();
    ASSERT_TRUE(activated(away)) << what;
    ASSERT_TRUE(activated(w)) << what;
    EXPECT_EQ(range(), chosen) << what;
  }

  // Away to the main window and back, more than once: each return sets the range back, and
  // "集計処理" then builds this month.
  w->Option2->setChecked(true);
  for (int round = 1; round <= 2; ++round) {
    setRange(*w, chosen[0], chosen[1], chosen[2], chosen[3]);
    ASSERT_TRUE(activated(&main)) << round;
    ASSERT_TRUE(activated(w)) << round;
    EXPECT_EQ(range(), thisMonth) << round;
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    EXPECT_EQ(w->Text1->toPlainText(),
              shownText(report::buildReport(book, Range{2025, 2, 2025, 2}, Layout::Subtotal).lines))
        << round;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ReportWindowTest, AWideTableRowIsWrappedBetweenItsNumbers) {
  QString row = "income";
  for (int i = 0; i < 40; ++i) row += "   280000";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = path("row.pdf");
  printer.setOutputFileName(pdf);
  ASSERT_EQ(platform::printText(printer, platform::fixedPitchFont(9), row + "\n"), QString());
  const QString text = pdfText(pdf);
  const QStringList lines = text.split(QRegularExpression("[\n\f]"), Qt::SkipEmptyParts);
  EXPECT_GT(lines.size(), 1);  // wrapped
  QStringList expected{"income"};
  for (int i = 0; i < 40; ++i) expected.append("280000");
  EXPECT_EQ(text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts), expected);
}

TEST_F(ReportWindowTest, TheFullReportOfTenYearsFillsTheWindowQuickly) {
  writeTenYearBook();
  ReportWindow w(book);
  w.show();
  w.activate();
  setRange(w, "2015", "1", "2024", "12");
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(w.Command4, Qt::LeftButton);
  w.Text1->moveCursor(QTextCursor::End);
  QApplication::processEvents();
  const qint64 ms = timer.elapsed();
  EXPECT_EQ(w.Text1->blockCount(), 17 * 120 + 1);
  EXPECT_EQ(w.Text1->toPlainText(), shownText(report::buildReport(book, Range{2015, 1, 2024, 12}, Layout::Full).lines));
  std::printf("    全部 report of 120 months into Text1: %lld ms\n", static_cast<long long>(ms));
  EXPECT_LT(ms, kQuickMs);
}
