#pragma once
// Statement files for the tests, built from UTF-8 source text in the encodings and forms that
// bank and card download pages give.
#include <QByteArray>
#include <QString>
#include <vector>

#include "import/statement.h"
#include "ledger/datastore.h"

namespace stmtfiles {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The text encoded as CP932 (the test fails loudly on text CP932 cannot hold).
inline QByteArray cp932(const char* utf8) {
  QByteArray out;
  if (!ledger::encodeCp932(u(utf8), &out)) return QByteArray("<not CP932>");
  return out;
}

inline QByteArray utf8(const char* text) { return QByteArray(text); }
inline QByteArray utf8Bom(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }

// The direction's name, for messages.
inline const char* directionName(statement::Direction d) {
  switch (d) {
    case statement::Direction::Out: return "Out";
    case statement::Direction::In: return "In";
    case statement::Direction::Refund: return "Refund";
  }
  return "?";
}

}  // namespace stmtfiles

namespace stmtfiles {

// One STMTTRN of an OFX statement, its element texts as they are to stand in the file (empty:
// the element is left out).
struct OfxTransaction {
  const char* posted;
  const char* amount;
  const char* name;
  const char* memo = "";
};

enum class OfxAccount { Bank, Card };

namespace detail {
inline QString element(const char* tag, const char* value, bool xml) {
  if (*value == 0) return QString();
  return QStringLiteral("<%1>%2%3").arg(QString::fromLatin1(tag), u(value),
                                       xml ? QStringLiteral("</%1>").arg(QString::fromLatin1(tag)) : QString());
}

inline QString body(OfxAccount account, const std::vector<OfxTransaction>& transactions, bool xml) {
  const auto el = [xml](const char* tag, const char* value) { return element(tag, value, xml); };
  QString list;
  for (const OfxTransaction& t : transactions) {
    list += QStringLiteral("<STMTTRN>\r\n") + el("TRNTYPE", t.amount[0] == '-' ? "DEBIT" : "CREDIT") + "\r\n" +
            el("DTPOSTED", t.posted) + "\r\n" + el("TRNAMT", t.amount) + "\r\n" + el("FITID", "0001") + "\r\n" +
            el("NAME", t.name) + (*t.name ? "\r\n" : "") + el("MEMO", t.memo) + (*t.memo ? "\r\n" : "") +
            QStringLiteral("</STMTTRN>\r\n");
  }
  const QString status = QStringLiteral("<STATUS>") + el("CODE", "0") + el("SEVERITY", "INFO") + "</STATUS>";
  const QString signon = QStringLiteral("<SIGNONMSGSRSV1><SONRS>") + status + el("DTSERVER", "20240531120000") +
                         el("LANGUAGE", "JPN") + "</SONRS></SIGNONMSGSRSV1>\r\n";
  const QString tranlist = QStringLiteral("<BANKTRANLIST>") + el("DTSTART", "20240501") + el("DTEND", "20240531") +
                           "\r\n" + list + "</BANKTRANLIST>\r\n";
  const QString balance =
      QStringLiteral("<LEDGERBAL>") + el("BALAMT", "10000") + el("DTASOF", "20240531") + "</LEDGERBAL>\r\n";
  QString msgs;
  if (account == OfxAccount::Bank) {
    msgs = QStringLiteral("<BANKMSGSRSV1><STMTTRNRS>") + el("TRNUID", "0") + status + "\r\n<STMTRS>" + el("CURDEF", "JPY") +
           "<BANKACCTFROM>" + el("BANKID", "0001") + el("BRANCHID", "001") + el("ACCTID", "1234567") +
           el("ACCTTYPE", "SAVINGS") + "</BANKACCTFROM>\r\n" + tranlist + balance + "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\r\n";
  } else {
    msgs = QStringLiteral("<CREDITCARDMSGSRSV1><CCSTMTTRNRS>") + el("TRNUID", "0") + status + "\r\n<CCSTMTRS>" +
           el("CURDEF", "JPY") + "<CCACCTFROM>" + el("ACCTID", "4980000000001234") + "</CCACCTFROM>\r\n" + tranlist +
           balance + "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>\r\n";
  }
  return QStringLiteral("<OFX>\r\n") + signon + msgs + QStringLiteral("</OFX>\r\n");
}
}  // namespace detail

// An OFX 1.x (SGML) statement: the header lines, then elements without end tags for values.
// `encoding`/`charset` are the header's; the bytes are UTF-8 unless `asCp932`.
inline QByteArray ofx1(OfxAccount account, const std::vector<OfxTransaction>& transactions,
                       const char* encoding = "UTF-8", const char* charset = "CSUNICODE", bool asCp932 = false) {
  const QString text = QStringLiteral(
                           "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:%1\r\n"
                           "CHARSET:%2\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n")
                           .arg(QString::fromLatin1(encoding), QString::fromLatin1(charset)) +
                       detail::body(account, transactions, false);
  if (!asCp932) return text.toUtf8();
  QByteArray out;
  if (!ledger::encodeCp932(text, &out)) return QByteArray("<not CP932>");
  return out;
}

// An OFX 2.x (XML) statement in UTF-8.
inline QByteArray ofx2(OfxAccount account, const std::vector<OfxTransaction>& transactions) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                         "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
                         "NEWFILEUID=\"NONE\"?>\r\n") +
          detail::body(account, transactions, true))
      .toUtf8();
}

}  // namespace stmtfiles
