#pragma once
// What the settings window does to the data files: loading the account list, the category menu
// and the budget into its three text boxes, checking and saving each box, creating the files of
// new accounts, and finding the help text. Window-free (QtCore only).
//
// The text boxes hold "\n" line breaks. A box text goes into its file with every line break
// written as CR LF and nothing else changed: a last line without a line break stays without one.
#include <QString>
#include <QStringList>

#include "ledger/problems.h"
#include "ledger/book.h"

namespace settings {

// The rule of the category menu, shown in Label2 when the window opens.
inline const QString kMenuRule =
    QStringLiteral("行数は16に固定.1行目の収入、15行目、16行目の口座関連の項目名は変更しないでください.");
// Label2 after the category menu was saved.
inline const QString kMenuSaved = QStringLiteral("登録しました。") + kMenuRule;
// The fixed texts of Label3 and Label5.
inline const QString kMenuHint = QStringLiteral("各行の最初が、項目名、それ以降が、品名です。");
inline const QString kBudgetHint = QStringLiteral("口座関係は設定不要");
// The number of lines of the category menu.
inline constexpr int kMenuLines = 16;

// What the settings window shows once it is opened.
struct OptionsContent {
  QString accounts;         // Text1: the lines of the account list, each followed by "\n"
  QString menu;             // Text2: the lines of the category menu, each followed by "\n"
  QStringList categories;   // List1: the category names (text before each line's first ",")
  QString budget;           // Text3: the text after the first "," of each budget line, each + "\n"
  bool menuComplete = false;  // the whole menu was read and every line holds a ","
  QStringList notices;      // texts for Label1 (data files that failed to load)
};

// Reads the three files for the settings window.
OptionsContent loadOptions(const ledger::Book& book);

// The outcome of a save.
struct SaveOutcome {
  bool saved = false;        // the main file was written
  QString refusal;           // why nothing was written (empty when the text was accepted)
  ledger::Problems problems; // files that could not be written (for a message box)
};

// Number of line breaks in a box text ("\n", CR LF or a lone CR each count once).
int countLineBreaks(const QString& boxText);
// The box text as file text: each line break becomes CR LF, nothing else changes.
QString toFileText(const QString& boxText);
// The complete lines of a box text (those ended by a line break), in order.
QStringList completeLines(const QString& boxText);
// Every line of a box text, the last one also when it has no line break.
QStringList allLines(const QString& boxText);

// The limit message of the account list: "口座数は" + the limit in the blank-or-minus form +
// "以下にしてください".
QString accountLimitText(int limit);

// Why an account list text cannot be saved, or empty when it can. `maxAccount` is the highest
// account number (the list holds at most maxAccount - 2 accounts).
QString accountListProblem(const QString& boxText, int maxAccount);

// Saves the account list (Command1) and creates the balance file and this month's ledger file of
// each new account: an account whose balance file does not exist. An existing month file of a new
// account keeps its entries and is left as it is.
SaveOutcome saveAccountList(const ledger::Book& book, const QString& boxText, int maxAccount);

// The refusal text for a category menu with `count` line breaks.
QString menuCountText(int count);

// Why a category menu text cannot be saved, or empty when it can.
QString categoryMenuProblem(const QString& boxText);

// Saves the category menu (Command2).
SaveOutcome saveCategoryMenu(const ledger::Book& book, const QString& boxText);

// The budget lines: for each category in order, its name, "," and the matching complete line of
// the box, for as many categories as the box has complete lines.
QStringList budgetLines(const QString& boxText, const QStringList& categories);

// Saves the budget (Command3). Refused when the category menu was not read whole (the names and
// their number would be wrong) or an amount would break the line's fields.
SaveOutcome saveBudget(const ledger::Book& book, const QString& boxText, const QStringList& categories, bool menuComplete);

// The help text to show: the book's help file "quilmo15.hlp" when there is one,
// else the built-in help document.
struct HelpText {
  QString text;            // HTML or plain text
  bool fromFile = false;   // taken from the book's help file
  QString problem;         // why the help file could not be read (the built-in help is shown)
};
// `builtInPath` names the built-in document (a Qt resource path, UTF-8 HTML).
HelpText loadHelpText(const ledger::Book& book, const QString& builtInPath);

}  // namespace settings
