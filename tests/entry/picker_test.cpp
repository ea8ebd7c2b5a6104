// The category and product pickers: the category choice, the product learning and the
// registration of typed products, checked on the whole rewritten category menu.
#include "common/testsupport.h"
#include "entry/picker_logic.h"
#include "ledger/problems.h"

using entry::chooseCategory;
using entry::learnPickedProduct;
using entry::registerProduct;

namespace {

// A menu line: the name, then the products, each after a comma.
QString line(const QString& name, const QStringList& products) {
  // Each product is put after a comma, so line("食費", {"米", "パン"}) gives "食費,米,パン", and an empty
  // list gives the bare name with no comma at all.
  QString l = name;
  for (const QString& p : products) l += QLatin1Char(',') + p;
  return l;
}

// Numbers run from 1 to n inclusive, so numbered("品", 3) gives {"品1", "品2", "品3"}; an n below 1
// gives an empty list.
QStringList numbered(const QString& stem, int n) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out.append(stem + QString::number(i));
  return out;
}

// Empty strings are appended until the list has `to` entries, so padded({"卵", "米"}) has 20
// entries, 18 of them empty, and line() of it ends in 18 commas; a list already at `to` or longer
// comes back unchanged, never cut.
QStringList padded(QStringList products, int to = 20) {
  while (products.size() < to) products.append(QString());
  return products;
}

}  // namespace

// Each test writes its own "menuna.dat" through the DataDirTest helpers, and `problems` collects
// what the picker calls report, which several tests require to stay empty.
class PickerTest : public DataDirTest {
 protected:
  // A menu of 16 categories; line 3 ("食費") is given, the others have one product each.
  QStringList menuWith(const QString& line3) {
    // The given line sits at index 2, which is why the tests rewrite expectedMenu[2]; indices 14
    // and 15 hold the two transfer lines.
    QStringList m;
    m << "収入,給料,賞与" << "住居,家賃" << line3;
    // The loop makes eleven lines, "支出4,品4" to "支出14,品14", so the menu has 3 + 11 + 2 = 16 lines.
    for (int n = 4; n <= 14; ++n) m << QStringLiteral("支出%1,品%1").arg(n);
    m << "移動→先,振替" << "移動←元,振替";
    return m;
  }
  ledger::Problems problems;
};

// The picked product goes to the front and the other nineteen keep their order behind it, so with
// exactly twenty none is lost.
TEST_F(PickerTest, PickingTheFifthOfTwentyMovesItFirstAndKeepsSixToTwenty) {
  const QStringList products = numbered("品", 20);
  const QStringList menu = menuWith(line("食費", products));
  writeLinesCrLf("menuna.dat", menu);

  // `places` is the product list of the line after learning, and `written` tells whether the file
  // was rewritten.
  const auto u = learnPickedProduct(book, "食費", "品5", problems);

  const QStringList expected = {"品5", "品1", "品2", "品3", "品4", "品6", "品7", "品8", "品9", "品10",
                                "品11", "品12", "品13", "品14", "品15", "品16", "品17", "品18", "品19", "品20"};
  QStringList expectedMenu = menu;
  expectedMenu[2] = line("食費", expected);
  EXPECT_TRUE(u.written);
  EXPECT_EQ(u.places, expected);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
  EXPECT_TRUE(problems.empty());
}

// Even a pick of the product that is already first rewrites the line, because the line is widened
// to twenty product fields.
TEST_F(PickerTest, PickingTheFirstProductWritesTheLineWithTwentyFields) {
  const QStringList menu = menuWith("食費,米,パン");
  writeLinesCrLf("menuna.dat", menu);

  const auto u = learnPickedProduct(book, "食費", "米", problems);

  QStringList expectedMenu = menu;
  // Two products plus 18 empty fields make the twenty; 18 commas follow "パン".
  expectedMenu[2] = "食費,米,パン" + QString(18, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
  EXPECT_EQ(u.places.size(), 20);
}

TEST_F(PickerTest, ThreeProductsWrittenBySettingsBecomeTwentyPlacesAfterAPick) {
  const QStringList menu = menuWith("食費,米,パン,牛乳");
  writeLinesCrLf("menuna.dat", menu);

  const auto u = learnPickedProduct(book, "食費", "牛乳", problems);

  QStringList expectedMenu = menu;
  // Three products take three places, so 17 commas make up the twenty.
  expectedMenu[2] = "食費,牛乳,米,パン" + QString(17, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
  // The product list shows exactly 20 entries, the empty ones included.
  EXPECT_EQ(u.places, padded({"牛乳", "米", "パン"}));
}

// A line of 23 products keeps all 23 after the pick; it is neither padded nor cut to twenty.
TEST_F(PickerTest, PickingAProductAfterTheTwentiethMovesItFirstAndLosesNoProduct) {
  const QStringList products = numbered("品", 23);
  const QStringList menu = menuWith(line("食費", products));
  writeLinesCrLf("menuna.dat", menu);

  const auto u = learnPickedProduct(book, "食費", "品22", problems);

  QStringList expected = products;
  // move(21, 0) takes 品22, index 21, to the front and shifts 品1 to 品21 back by one place.
  expected.move(21, 0);
  QStringList expectedMenu = menu;
  expectedMenu[2] = line("食費", expected);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
  EXPECT_EQ(u.places, expected);
}

TEST_F(PickerTest, PickingAProductNoLongerInTheMenuChangesNothing) {
  const QStringList menu = menuWith("食費,米,パン");
  writeLinesCrLf("menuna.dat", menu);
  const QByteArray before = bytesOf("menuna.dat");

  // 牛乳 is not on the line, so `written` is false and the file keeps its bytes.
  const auto u = learnPickedProduct(book, "食費", "牛乳", problems);

  EXPECT_FALSE(u.written);
  EXPECT_EQ(bytesOf("menuna.dat"), before);
}

// Registering "パン" next to "菓子パン" is blocked with an empty message and writes nothing, yet
// learning "パン" moves the field that is exactly "パン", not 菓子パン.
TEST_F(PickerTest, WithKashiPanListedPanIsNotRegisteredButPickingPanMovesPanItself) {
  const QStringList menu = menuWith("食費,米,菓子パン,パン");
  writeLinesCrLf("menuna.dat", menu);
  const QByteArray before = bytesOf("menuna.dat");

  const auto reg = registerProduct(book, "食費", "パン", problems);
  EXPECT_TRUE(reg.blocked);
  EXPECT_FALSE(reg.written);
  EXPECT_TRUE(reg.message.isEmpty());
  EXPECT_EQ(bytesOf("menuna.dat"), before);

  learnPickedProduct(book, "食費", "パン", problems);
  QStringList expectedMenu = menu;
  expectedMenu[2] = "食費,パン,米,菓子パン" + QString(17, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
}

// The new product goes first and only 品1 to 品19 follow it, so 品20 is dropped to keep twenty
// places.
TEST_F(PickerTest, RegistrationInAFullCategoryDropsTheTwentieth) {
  const QStringList products = numbered("品", 20);
  const QStringList menu = menuWith(line("食費", products));
  writeLinesCrLf("menuna.dat", menu);

  const auto u = registerProduct(book, "食費", "新商品", problems);

  QStringList expected = products.mid(0, 19);
  expected.prepend("新商品");
  QStringList expectedMenu = menu;
  expectedMenu[2] = line("食費", expected);
  EXPECT_TRUE(u.written);
  EXPECT_EQ(u.places, expected);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
}

// "食費," holds one empty product; registering puts パン first and 19 empty fields after it.
TEST_F(PickerTest, RegistrationInAShortLineFillsTwentyPlaces) {
  const QStringList menu = menuWith("食費,");
  writeLinesCrLf("menuna.dat", menu);

  registerProduct(book, "食費", "パン", problems);

  QStringList expectedMenu = menu;
  expectedMenu[2] = "食費,パン" + QString(19, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
}

// Texts that would break the menu (two products from one) or a later ledger line.
TEST_F(PickerTest, RegistrationRefusesTextsThatWouldBreakALineAndWritesNothing) {
  // Every case must give its exact message, and the file's bytes are compared with `before` after
  // each one.
  const QStringList menu = menuWith("食費,米");
  writeLinesCrLf("menuna.dat", menu);
  const QByteArray before = bytesOf("menuna.dat");
  const struct {
    QString product;
    QString message;
  } cases[] = {
      {"パン,牛乳", "品目に「,」（カンマ）は使えません"},
      {"パン\n牛乳", "品目に改行は使えません"},
      {"前月繰越", "品目に「繰越」は使えません（繰越行と見なされます）"},
      {"A>B", "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"A<B", "品目に「>」「<」は使えません（口座間移動の印です）"},
      {"パン🍞", "品目の「🍞」は保存できない文字です（Shift-JISにない文字）"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels any failure with the product text that was tried.
    SCOPED_TRACE(c.product.toStdString());
    const auto u = registerProduct(book, "食費", c.product, problems);
    EXPECT_EQ(u.message, c.message);
    EXPECT_FALSE(u.written);
    EXPECT_EQ(bytesOf("menuna.dat"), before);
  }
}

// An empty category and a category that is not in the menu get different messages, and neither one
// writes.
TEST_F(PickerTest, RegistrationWithoutACategoryLineIsRefused) {
  const QStringList menu = menuWith("食費,米");
  writeLinesCrLf("menuna.dat", menu);
  const QByteArray before = bytesOf("menuna.dat");

  EXPECT_EQ(registerProduct(book, "", "パン", problems).message, "項目を選んでから登録してください");
  EXPECT_EQ(registerProduct(book, "雑費", "パン", problems).message, "項目「雑費」がmenuna.datにありません");
  EXPECT_EQ(bytesOf("menuna.dat"), before);
}

TEST_F(PickerTest, ACategoryWhoseNameBeginsAnotherLineLearnsIntoItsOwnLine) {
  // "交通" begins the line of "交通費" as well; the learning goes to the line named "交通".
  QStringList menu = menuWith("食費,米");
  // Indices 3 and 4 replace "支出4" and "支出5", so "交通" and "交通費" stand on neighbouring lines.
  menu[3] = "交通,バス,電車";
  menu[4] = "交通費,タクシー";
  writeLinesCrLf("menuna.dat", menu);

  learnPickedProduct(book, "交通", "電車", problems);

  QStringList expectedMenu = menu;
  // Two products plus 18 empty fields; the "交通費" line keeps its bytes.
  expectedMenu[3] = "交通,電車,バス" + QString(18, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
}

TEST_F(PickerTest, LearningKeepsEveryOtherLineAsItWas) {
  // Other lines keep their bytes, short or long, with or without empty fields.
  QStringList menu = menuWith("食費,米,パン");
  // A line with empty fields in the middle and at the end must come back byte for byte, without
  // being padded or trimmed.
  menu[5] = "支出6,,a,,";
  writeLinesCrLf("menuna.dat", menu);

  learnPickedProduct(book, "食費", "パン", problems);

  QStringList expectedMenu = menu;
  expectedMenu[2] = "食費,パン,米" + QString(18, QLatin1Char(','));
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expectedMenu));
}

// `number` is the 0-based position plus one, as text (position 14 gives "15"); "米,,パン" yields an
// empty middle product; the two transfer lines show the partner with their own name as the
// direction.
TEST_F(PickerTest, ChoosingACategoryGivesItsNumberProductsAndPartnerCaption) {
  QStringList menu = menuWith("食費,米,,パン");
  writeLinesCrLf("menuna.dat", menu);
  const struct {
    int position;
    QString name;
    QString number;
    QStringList products;
    bool partner;
    QString direction;
  } cases[] = {
      {2, "食費", "3", {"米", "", "パン"}, false, ""},
      {0, "収入", "1", {"給料", "賞与"}, false, ""},
      {14, "移動→先", "15", {"振替"}, true, "移動→先"},
      {15, "移動←元", "16", {"振替"}, true, "移動←元"},
      {4, "無い項目", "5", {}, false, ""},
  };
  // The last case names a category that is not in the menu at position 4: it still gets number
  // "5", but no products.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const auto choice = chooseCategory(book, c.position, c.name);
    EXPECT_EQ(choice.number, c.number);
    EXPECT_EQ(choice.products, c.products);
    EXPECT_EQ(choice.showPartner, c.partner);
    EXPECT_EQ(choice.direction, c.direction);
  }
}

TEST_F(PickerTest, ALineOfANameAndOneCommaOffersOneEmptyProduct) {
  writeLinesCrLf("menuna.dat", menuWith("食費,"));
  // A name followed by one comma gives a list of one empty string, not an empty list.
  EXPECT_EQ(chooseCategory(book, 2, "食費").products, QStringList{QString()});
}

// With two lines of the same name, choosing the category lists the first line's products while
// learning and registering change the last line; the first stays as it was.
TEST_F(PickerTest, TwoLinesOfTheSameNameChooseTheFirstAndLearnIntoTheLast) {
  // Indices 2 and 4 both carry the name "食費".
  QStringList menu = menuWith("食費,パン,牛乳");
  menu[4] = "食費,米,卵";
  writeLinesCrLf("menuna.dat", menu);

  // The products come from the first line, index 2.
  EXPECT_EQ(chooseCategory(book, 2, "食費").products, (QStringList{"パン", "牛乳"}));

  const auto learned = learnPickedProduct(book, "食費", "卵", problems);
  QStringList expected = menu;
  // Learning 卵 changes only index 4: 卵 moves before 米, and the line is padded to twenty.
  expected[4] = line("食費", padded({"卵", "米"}));
  EXPECT_TRUE(learned.written);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expected));

  const auto registered = registerProduct(book, "食費", "茶", problems);
  // Registration prepends 茶 to the line that learning just rewrote: three products and 17 empty
  // fields.
  expected[4] = line("食費", padded({"茶", "卵", "米"}));
  EXPECT_TRUE(registered.written);
  EXPECT_EQ(bytesOf("menuna.dat"), crlf(expected));
  EXPECT_TRUE(problems.empty());
}
