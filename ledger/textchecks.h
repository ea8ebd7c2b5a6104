#pragma once
// Checks of texts typed by the user before they go into a ledger line or a data file.
#include <QString>

namespace ledger {

// Why a product text cannot stand in a ledger line, or an empty text when it can: a comma or a
// line break would shift the line's fields, "繰越" would make it a carry-over line, ">" and "<"
// are the marks of a transfer, and the file holds only CP932 characters.
QString productTextProblem(const QString& product);

// Why a field text (day, category, amount) cannot stand in a ledger line: comma, line break, a
// leading double quote (it would start a quoted field) or a character outside CP932. Empty when
// it can.
QString fieldTextProblem(const QString& text, const QString& what);

// Why a text cannot be written to a data file (a character outside CP932), or empty.
QString encodingProblem(const QString& text, const QString& what);

}  // namespace ledger
