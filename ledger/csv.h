#pragma once
// CSV as the program writes it (the export and the search results): RFC 4180 fields and rows
// ending in CR LF, as UTF-8 with a byte order mark so that a spreadsheet opens it as it is.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ledger {

// One CSV field by RFC 4180: quoted when it holds a comma, a quote or a line break, with each
// quote doubled inside.
QString csvField(const QString& s);
// The same field written at the end of `out`.
void appendCsvField(QString& out, QStringView s);

// The bytes of a CSV text: a UTF-8 byte order mark, then the text as UTF-8.
QByteArray csvBytes(const QString& text);

}  // namespace ledger
