// The settings editor's loading and saving, on real files in a temporary data folder.
#include <QDir>

#include "common/testsupport.h"
#include "ledger/datastore.h"
#include "settings/helpwindow.h"
#include "settings/settings_logic.h"

using namespace settings;

namespace {

// Takes each menu line's text before its first comma, or the whole line when it has none, as
// QString::section does. These are the category names that loadOptions returns and saveBudget
// takes.
QStringList namesOf(const QStringList& menu) {
  QStringList names;
  for (const QString& l : menu) names.append(l.section(QLatin1Char(','), 0, 0));
  return names;
}

// The box text of lines, each ended by a line break as the text box holds it.
QString box(const QStringList& lines) {
  QString t;
  // Every line, the last one too, gets its '\n', so box of n lines holds n line breaks and box of
  // no lines is empty. The line counts in the tests below rest on this.
  for (const QString& l : lines) t += l + QLatin1Char('\n');
  return t;
}

}  // namespace

// ---- Loading ----

class LoadOptionsTest : public DataDirTest {};

TEST_F(LoadOptionsTest, FillsTheThreeBoxesFromTheFiles) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金"), QStringLiteral("カード")});
  writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  writeLinesCrLf(QStringLiteral("yosan.d20"), {QStringLiteral("収入,300000"), QStringLiteral("食費,50000"),
                                               QStringLiteral("予備"), QStringLiteral("移動,")});
  // loadOptions hands back box texts with '\n' line ends in place of the files' CRLF, along with
  // the category names read from the menu.
  const OptionsContent c = loadOptions(book);
  EXPECT_EQ(c.accounts, QStringLiteral("普通預金\nカード\n"));
  EXPECT_EQ(c.menu, box(sixteenLineMenu()));
  EXPECT_EQ(c.categories, namesOf(sixteenLineMenu()));
  EXPECT_TRUE(c.menuComplete);
  // The text after the first ",", or the whole line when it holds none.
  EXPECT_EQ(c.budget, QStringLiteral("300000\n50000\n予備\n\n"));
  EXPECT_TRUE(c.notices.isEmpty());
}

TEST_F(LoadOptionsTest, MenuLineWithoutCommaStopsTheCategoriesButTheBoxKeepsEveryLine) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
  const QStringList menu = {QStringLiteral("収入,給料"), QStringLiteral("食費,パン"), QStringLiteral("日用品"),
                            QStringLiteral("住居費,家賃")};
  writeLinesCrLf(QStringLiteral("menuna.dat"), menu);
  writeLinesCrLf(QStringLiteral("yosan.d20"), {QStringLiteral("収入,1")});
  const OptionsContent c = loadOptions(book);
  EXPECT_EQ(c.categories, (QStringList{QStringLiteral("収入"), QStringLiteral("食費")}));
  EXPECT_FALSE(c.menuComplete);
  EXPECT_EQ(c.menu, box(menu));
  EXPECT_EQ(c.notices, QStringList{QStringLiteral("menuna.dat（項目、品目ﾃﾞｰﾀがありません)")});
  EXPECT_EQ(c.budget, QStringLiteral("1\n"));
}

TEST_F(LoadOptionsTest, MissingMenuAndBudgetAreNamedInLabel1) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
  // With no menu file and no budget file, the categories and the budget come back empty. Two
  // notices follow in order, the menu's and then the budget's, and the account box still loads.
  const OptionsContent c = loadOptions(book);
  EXPECT_EQ(c.accounts, QStringLiteral("普通預金\n"));
  EXPECT_TRUE(c.categories.isEmpty());
  EXPECT_FALSE(c.menuComplete);
  EXPECT_EQ(c.budget, QString());
  EXPECT_EQ(c.notices, (QStringList{QStringLiteral("menuna.dat（項目、品目ﾃﾞｰﾀがありません)"),
                                    QStringLiteral("予算を入力してください")}));
}

TEST_F(LoadOptionsTest, UnreadableAccountListIsReportedAndTheOtherTabsStillLoad) {
  writeBytes(QStringLiteral("口座名.dat"), QByteArray("\x82\x0d\x0a", 3));  // a lead byte without its pair
  writeLinesCrLf(QStringLiteral("menuna.dat"), sixteenLineMenu());
  writeLinesCrLf(QStringLiteral("yosan.d20"), {QStringLiteral("収入,1")});
  // The account file's failure stays in its own box and notice: the accounts come back empty and
  // the notice starts with the file name. The menu and the budget still load.
  const OptionsContent c = loadOptions(book);
  EXPECT_EQ(c.accounts, QString());
  ASSERT_EQ(c.notices.size(), 1);
  EXPECT_TRUE(c.notices[0].startsWith(QStringLiteral("口座名.dat"))) << c.notices[0].toStdString();
  EXPECT_EQ(c.categories, namesOf(sixteenLineMenu()));
  EXPECT_TRUE(c.menuComplete);
  EXPECT_EQ(c.budget, QStringLiteral("1\n"));
}

// ---- Line counting and file text ----

TEST(BoxTextTest, LineBreaksBecomeCrLfAndAreCounted) {
  // countLineBreaks counts breaks, not lines, and takes CRLF as one break. toFileText turns each
  // lone '\n' into CRLF and leaves an existing CRLF as it is, adding no extra '\r'. completeLines
  // keeps only text ended by a break, so "a\nb" gives just "a" and "\n\n" gives two empty lines.
  struct Case {
    QString box;
    int breaks;
    QString file;
    QStringList complete;
  } cases[] = {
      {QString(), 0, QString(), {}},
      {QStringLiteral("a\nb\n"), 2, QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\nb"), 1, QStringLiteral("a\r\nb"), {QStringLiteral("a")}},
      {QStringLiteral("a\r\nb\r\n"), 2, QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("\n\n"), 2, QStringLiteral("\r\n\r\n"), {QString(), QString()}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countLineBreaks(c.box), c.breaks) << c.box.toStdString();
    EXPECT_EQ(toFileText(c.box), c.file) << c.box.toStdString();
    EXPECT_EQ(completeLines(c.box), c.complete) << c.box.toStdString();
  }
}

// ---- Account list ----

class SaveAccountsTest : public DataDirTest {};

TEST_F(SaveAccountsTest, NewAccountGetsItsBalanceAndMonthFileExistingOnesAreLeftAlone) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金"), QStringLiteral("カード")});
  writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 1200 ")});
  writeLinesCrLf(QStringLiteral("Z02"), {QStringLiteral("-300 ")});
  // Taken before the save, so the test can show that exactly two files are added.
  const QStringList before = fileNames();

  // Only the third name is new. It gets balance file Z03 holding " 0 " and month file G032405.D20,
  // with an upper-case extension, whose one line is a carry-over of 0. Z01 and Z02 keep their
  // bytes.
  const SaveOutcome out = saveAccountList(book, QStringLiteral("普通預金\nカード\n定期預金\n"), 32);
  EXPECT_TRUE(out.saved);
  EXPECT_TRUE(out.refusal.isEmpty());
  EXPECT_TRUE(out.problems.empty()) << out.problems.text().toStdString();

  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")),
            crlf({QStringLiteral("普通預金"), QStringLiteral("カード"), QStringLiteral("定期預金")}));
  EXPECT_EQ(bytesOf(QStringLiteral("Z03")), QByteArray(" 0 \r\n"));
  EXPECT_EQ(bytesOf(QStringLiteral("G032405.D20")), crlf({QStringLiteral("0501繰越,1, 0")}));
  EXPECT_EQ(bytesOf(QStringLiteral("Z01")), crlf({QStringLiteral(" 1200 ")}));
  EXPECT_EQ(bytesOf(QStringLiteral("Z02")), crlf({QStringLiteral("-300 ")}));
  QStringList expected = before;
  expected << QStringLiteral("G032405.D20") << QStringLiteral("Z03");
  expected.sort();
  EXPECT_EQ(fileNames(), expected);
}

TEST_F(SaveAccountsTest, ExistingMonthFileOfANewAccountKeepsItsEntries) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
  // A month file that a transfer wrote before the account had a balance file (any letter case).
  const QStringList entries = {QStringLiteral("0510振替<現金,16, 5000")};
  writeLinesCrLf(QStringLiteral("G012405.d20"), entries);
  // The lower-case .d20 file counts as account 1's month file: it keeps its entry and no .D20 twin
  // is made. The missing Z01 is still written, with a balance of 0.
  const SaveOutcome out = saveAccountList(book, QStringLiteral("普通預金\n"), 32);
  EXPECT_TRUE(out.saved);
  EXPECT_EQ(bytesOf(QStringLiteral("G012405.d20")), crlf(entries));
  EXPECT_FALSE(exists(QStringLiteral("G012405.D20")));
  EXPECT_EQ(bytesOf(QStringLiteral("Z01")), QByteArray(" 0 \r\n"));
}

TEST_F(SaveAccountsTest, ThirtyLinesAreSavedThirtyOneAreRefusedWithNothingWritten) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
  QStringList names;
  for (int i = 1; i <= 31; ++i) names.append(QStringLiteral("口座%1").arg(i));

  // With 31 names the save is refused before anything is written. The list keeps its old single
  // line and no balance or month file appears.
  const SaveOutcome refused = saveAccountList(book, box(names), 32);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.refusal, QStringLiteral("口座数は 30以下にしてください"));
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), crlf({QStringLiteral("普通預金")}));
  EXPECT_EQ(fileNames(), QStringList{QStringLiteral("口座名.dat")});

  names.removeLast();
  // Thirty lines are within the limit, so accounts up to the 30th get Z30 and G302405.D20 and no
  // 31st account gets files.
  const SaveOutcome saved = saveAccountList(book, box(names), 32);
  EXPECT_TRUE(saved.saved) << saved.refusal.toStdString();
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), crlf(names));
  EXPECT_EQ(bytesOf(QStringLiteral("Z30")), QByteArray(" 0 \r\n"));
  EXPECT_EQ(bytesOf(QStringLiteral("G302405.D20")), crlf({QStringLiteral("0501繰越,1, 0")}));
  EXPECT_FALSE(exists(QStringLiteral("Z31")));
}

TEST_F(SaveAccountsTest, LastLineWithoutLineBreakIsSavedButNotCounted) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {});
  QStringList names;
  for (int i = 1; i <= 30; ++i) names.append(QStringLiteral("口座%1").arg(i));
  // 30 complete lines and a 31st without its line break: within the limit.
  const QString text = box(names) + QStringLiteral("最後の口座");
  // The limit counts line breaks, so the unterminated 31st name passes. It is written as CP932
  // bytes with no CRLF after it, but balance and month files follow only the 30 complete lines.
  const SaveOutcome out = saveAccountList(book, text, 32);
  EXPECT_TRUE(out.saved) << out.refusal.toStdString();
  QByteArray expected = crlf(names);
  QByteArray last;
  ledger::encodeCp932(QStringLiteral("最後の口座"), &last);
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), expected + last);
  EXPECT_TRUE(exists(QStringLiteral("Z30")));
  EXPECT_FALSE(exists(QStringLiteral("Z31")));
  EXPECT_FALSE(exists(QStringLiteral("G312405.D20")));
}

TEST_F(SaveAccountsTest, NamesThatWouldShiftOrBreakTheFilesAreRefusedNamingTheLine) {
  // The cases cover a comma, a leading space, tab or '"', an empty line, "繰越" in a name, 現金, a
  // repeat of an earlier line and a character CP932 cannot hold. Each refusal quotes its line
  // number counted from 1.
  struct Case {
    QString text;
    QString refusal;
  } cases[] = {
      {QStringLiteral("普通預金\nA,B銀行\n"), QStringLiteral("2行目の口座名「A,B銀行」に「,」（カンマ）は使えません")},
      {QStringLiteral(" 郵便局\n"), QStringLiteral("1行目の口座名「 郵便局」: 口座名の最初に空白は使えません")},
      {QStringLiteral("普通預金\n\tカード\n"), QStringLiteral("2行目の口座名「\tカード」: 口座名の最初に空白は使えません")},
      {QStringLiteral("\"特別\"\n"), QStringLiteral("1行目の口座名「\"特別\"」: 口座名の最初に「\"」は使えません")},
      {QStringLiteral("普通預金\n\nカード\n"), QStringLiteral("2行目が空です。口座名を入れるか、その行を削除してください")},
      {QStringLiteral("前月繰越\n"),
       QStringLiteral("1行目の口座名「前月繰越」に「繰越」は使えません（振替の行が繰越行と見なされます）")},
      {QStringLiteral("普通預金\n現金\n"), QStringLiteral("2行目の口座名「現金」は使えません（現金の口座は最初からあります）")},
      {QStringLiteral("普通預金\nカード\n普通預金\n"),
       QStringLiteral("3行目の口座名「普通預金」は1行目と同じです。口座名は別々にしてください")},
      {QStringLiteral("普通預金\n貯金😀\n"),
       QStringLiteral("2行目の口座名の「😀」は保存できない文字です（Shift-JISにない文字）")},
      // The last line counts for these checks even without its line break.
      {QStringLiteral("普通預金\nA,B"), QStringLiteral("2行目の口座名「A,B」に「,」（カンマ）は使えません")},
  };
  for (const Case& c : cases) {
    // Each case starts from a one-line list and Z01, so the checks show the list's bytes and the
    // folder's files unchanged after every refusal.
    writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
    writeLinesCrLf(QStringLiteral("Z01"), {QStringLiteral(" 0 ")});
    const SaveOutcome out = saveAccountList(book, c.text, 32);
    EXPECT_FALSE(out.saved) << c.text.toStdString();
    EXPECT_EQ(out.refusal, c.refusal) << c.text.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), crlf({QStringLiteral("普通預金")}));
    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("Z01"), QStringLiteral("口座名.dat")}));
  }
}

TEST_F(SaveAccountsTest, AnEmptyListIsSaved) {
  writeLinesCrLf(QStringLiteral("口座名.dat"), {QStringLiteral("普通預金")});
  // An empty box is no refusal: the list file is written with zero bytes.
  const SaveOutcome out = saveAccountList(book, QString(), 32);
  EXPECT_TRUE(out.saved);
  EXPECT_TRUE(exists(QStringLiteral("口座名.dat")));
  EXPECT_EQ(bytesOf(QStringLiteral("口座名.dat")), QByteArray());
}

TEST_F(SaveAccountsTest, AnAccountListThatCannotBeWrittenLeavesEverythingAsItWas) {
  // A folder named 口座名.dat keeps that file from being written. The save reports one problem naming
  // it, and the folder gains no file, so no account file is made when the list itself fails.
  ASSERT_TRUE(QDir(book.folder()).mkdir(QStringLiteral("口座名.dat")));
  const SaveOutcome out = saveAccountList(book, QStringLiteral("普通預金\n"), 32);
  EXPECT_FALSE(out.saved);
  ASSERT_EQ(out.problems.messages.size(), 1);
  EXPECT_TRUE(out.problems.messages[0].contains(QStringLiteral("口座名.dat")));
  EXPECT_EQ(fileNames(), QStringList{});  // no account files either
}

// ---- Category menu ----

class SaveMenuTest : public DataDirTest {};

TEST_F(SaveMenuTest, SixteenLinesAreWrittenVerbatimWithCrLf) {
  writeLinesCrLf(QStringLiteral("menuna.dat"), {QStringLiteral("古い,行")});
  QStringList menu = sixteenLineMenu();
  // Lines go to the file as typed, ",," included, each ended by CRLF, replacing the old content.
  menu[1] = QStringLiteral("食費,パン,,米");  // empty product fields stay as typed
  const SaveOutcome out = saveCategoryMenu(book, box(menu));
  EXPECT_TRUE(out.saved) << out.refusal.toStdString();
  EXPECT_EQ(bytesOf(QStringLiteral("menuna.dat")), crlf(menu));
}

TEST_F(SaveMenuTest, FaultyMenusAreRefusedAndTheFileStays) {
  const QStringList good = sixteenLineMenu();
  auto with = [&](int line, const QString& text) {
    QStringList m = good;
    m[line - 1] = text;
    return box(m);
  };
  // box(good) holds 16 line breaks, so chopping its last '\n' leaves 15.
  QString fifteenBreaks = box(good);
  fifteenBreaks.chop(1);  // the 16th line without its line break
  struct Case {
    QString text;
    QString refusal;
  } cases[] = {
      {fifteenBreaks, QStringLiteral("行数は16にしてください(現在 15)")},
      {box(good) + QStringLiteral("\n"), QStringLiteral("行数は16にしてください(現在 17)")},
      {QString(), QStringLiteral("行数は16にしてください(現在 0)")},
      {box(good) + QStringLiteral("余分,"), QStringLiteral("17行目（改行のない最後の行）があります。行数は16にしてください")},
      {with(3, QStringLiteral("日用品")),
       QStringLiteral("3行目に「,」がありません。項目名の後に「,」を付けてください（品名がなくても必要です）")},
      {with(4, QStringLiteral(",家賃")), QStringLiteral("4行目の項目名が空です")},
      {with(5, QStringLiteral("食,")), QStringLiteral("5行目の項目名「食」が2行目の始まりと同じです。項目名は別々にしてください")},
      {with(2, QStringLiteral("食費,パン🍞")), QStringLiteral("2行目の「🍞」は保存できない文字です（Shift-JISにない文字）")},
  };
  for (const Case& c : cases) {
    // Each case rewrites the good menu first, so the check shows it left byte for byte.
    writeLinesCrLf(QStringLiteral("menuna.dat"), good);
    const SaveOutcome out = saveCategoryMenu(book, c.text);
    EXPECT_FALSE(out.saved) << c.text.toStdString();
    EXPECT_EQ(out.refusal, c.refusal) << c.text.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("menuna.dat")), crlf(good));
  }
}

// ---- Budget ----

class SaveBudgetTest : public DataDirTest {};

TEST_F(SaveBudgetTest, OneLinePerCategoryWithTheCategoryName) {
  const QStringList names = namesOf(sixteenLineMenu());
  QStringList amounts;
  for (int n = 1; n <= 16; ++n) amounts.append(n == 15 || n == 16 ? QString() : QString::number(n * 1000));
  // Line n of the file is category name n, a comma and box line n, so an empty amount writes a
  // name and a comma alone, such as "移動出,". The last argument is the menuComplete flag.
  const SaveOutcome out = saveBudget(book, box(amounts), names, true);
  EXPECT_TRUE(out.saved) << out.refusal.toStdString();
  QStringList expected;
  for (int n = 0; n < 16; ++n) expected.append(names[n] + QLatin1Char(',') + amounts[n]);
  EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")), crlf(expected));
  EXPECT_EQ(expected[14], QStringLiteral("移動出,"));
}

// The file gets one line per complete box line, up to the number of categories: 14 lines give 14,
// "1\n2\n3" gives 2, 18 lines give 16, and an empty box gives an empty file.
TEST_F(SaveBudgetTest, AsManyLinesAsTheBoxHasCompleteLines) {
  const QStringList names = namesOf(sixteenLineMenu());
  struct Case {
    QString box;
    QStringList file;
  } cases[] = {
      // 14 complete lines give a 14-line file.
      {box(QStringList(14, QStringLiteral("100"))), [&] {
         QStringList l;
         for (int n = 0; n < 14; ++n) l.append(names[n] + QStringLiteral(",100"));
         return l;
       }()},
      // A last line without its line break is not written.
      {QStringLiteral("1\n2\n3"), {names[0] + QStringLiteral(",1"), names[1] + QStringLiteral(",2")}},
      // An empty line writes the name and ",".
      {QStringLiteral("1\n\n3\n"), {names[0] + QStringLiteral(",1"), names[1] + QStringLiteral(","),
                                    names[2] + QStringLiteral(",3")}},
      // Lines beyond the categories are dropped.
      {box(QStringList(18, QStringLiteral("7"))), [&] {
         QStringList l;
         for (int n = 0; n < 16; ++n) l.append(names[n] + QStringLiteral(",7"));
         return l;
       }()},
      {QString(), {}},
  };
  for (const Case& c : cases) {
    // Each case first writes an old one-line budget, so the check also shows the file is replaced
    // whole.
    writeLinesCrLf(QStringLiteral("yosan.d20"), {QStringLiteral("古い,1")});
    const SaveOutcome out = saveBudget(book, c.box, names, true);
    EXPECT_TRUE(out.saved) << c.box.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")), crlf(c.file)) << c.box.toStdString();
  }
}

TEST_F(SaveBudgetTest, RefusedWithoutTheWholeMenuOrWithACommaInAnAmount) {
  const QStringList names = namesOf(sixteenLineMenu());
  struct Case {
    QString box;
    QStringList categories;
    bool menuComplete;
    QString refusal;
  } cases[] = {
      {QStringLiteral("1\n2\n"), {}, false,
       QStringLiteral("menuna.datの項目名が読み込めていないため、予算を登録できません。項目名登録を直してから、この画面を開き直してください")},
      {QStringLiteral("1\n2\n"), names.mid(0, 2), false,
       QStringLiteral("menuna.datの項目名が読み込めていないため、予算を登録できません。項目名登録を直してから、この画面を開き直してください")},
      {QStringLiteral("1\n12,000\n"), names, true, QStringLiteral("2行目の予算「12,000」に「,」（カンマ）は使えません")},
      {QStringLiteral("１２😀\n"), names, true, QStringLiteral("1行目の予算の「😀」は保存できない文字です（Shift-JISにない文字）")},
  };
  for (const Case& c : cases) {
    writeLinesCrLf(QStringLiteral("yosan.d20"), {QStringLiteral("収入,1")});
    // With menuComplete false the budget is refused even when the names cover every box line, as
    // the second case shows. A comma in an amount and a character CP932 cannot hold are refused
    // naming their line, and yosan.d20 keeps its bytes.
    const SaveOutcome out = saveBudget(book, c.box, c.categories, c.menuComplete);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.refusal, c.refusal);
    EXPECT_EQ(bytesOf(QStringLiteral("yosan.d20")), crlf({QStringLiteral("収入,1")}));
  }
}

// ---- Help text ----

class HelpTextTest : public DataDirTest {};

TEST_F(HelpTextTest, BuiltInHelpWithoutAHelpFile) {
  // With no help file in the data folder, the built-in help is returned with no problem set, and
  // its text names each data file and topic listed.
  const HelpText h = loadHelpText(book, HelpWindow::builtInHelpPath());
  EXPECT_FALSE(h.fromFile);
  EXPECT_TRUE(h.problem.isEmpty()) << h.problem.toStdString();
  for (const char* topic : {"口座名.dat", "menuna.dat", "yosan.d20", "shohizei.txt", "ikaktu.txt", "全合計.dat",
                            "file.tmp", "バックアップ", "レシート", "振替", "毎月の一括処理", "予算"})
    EXPECT_TRUE(h.text.contains(QString::fromUtf8(topic))) << topic;
}

TEST_F(HelpTextTest, TheDataFoldersHelpFileComesFirst) {
  const QString html = QStringLiteral("<html><body><h1>わが家のヘルプ</h1></body></html>\r\n");
  writeCp932(QStringLiteral("QUILMO15.HLP"), html);  // found whatever the letter case
  // The file's text is returned as read, CRLF included, and fromFile tells the caller it came from
  // the data folder.
  const HelpText h = loadHelpText(book, HelpWindow::builtInHelpPath());
  EXPECT_TRUE(h.fromFile);
  EXPECT_TRUE(h.problem.isEmpty());
  EXPECT_EQ(h.text, html);
}

TEST_F(HelpTextTest, AnUnreadableHelpFileIsReportedAndTheBuiltInHelpShown) {
  writeBytes(QStringLiteral("quilmo15.hlp"), QByteArray("<h1>\x82</h1>"));
  // A file that is not valid CP932 is not used: the problem gives the file and the cause on one
  // line and says on the next that the built-in help follows, and that help is returned.
  const HelpText h = loadHelpText(book, HelpWindow::builtInHelpPath());
  EXPECT_FALSE(h.fromFile);
  EXPECT_EQ(h.problem, QStringLiteral("ヘルプファイルを読めません: quilmo15.hlp にShift-JIS(CP932)でない文字があります\n"
                                      "組み込みのヘルプを表示します。"));
  EXPECT_TRUE(h.text.contains(QStringLiteral("バックアップ")));
}
