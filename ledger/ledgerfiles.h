#pragma once
// Names of the month ledger and balance files, formed only from checked two-digit texts.
#include <QString>
#include <optional>

namespace ledger {

// Letter case of the ".d20" extension the caller forms; both name the same file.
enum class Ext { Lower, Upper };

// "G" + account + YY + MM + ".d20"; empty when any part is not exactly two digits.
std::optional<QString> monthFileName(const QString& account, const QString& yy, const QString& mm,
                                     Ext ext = Ext::Lower);

// "Z" + account; empty when the account is not exactly two digits.
std::optional<QString> balanceFileName(const QString& account);

}  // namespace ledger
