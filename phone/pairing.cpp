/*
 * Turns a paired phone into the address it should open, and turns that address into a grid of QR
 * modules through libqrencode.
 */
#include "phone/pairing.h"

#include <qrencode.h>

namespace phone {

QString pairingAddress(const QString& base, const Phone& phone) {
  return QStringLiteral("%1#p=%2.%3").arg(base, phone.id, QString::fromLatin1(phone.secret));
}

QString pageBase(const QStringList& hosts) {
  QString chosen;
  for (const QString& h : hosts) {
    if (h.startsWith(QStringLiteral("localhost"))) continue;
    if (chosen.isEmpty() || chosen.startsWith(QStringLiteral("127."))) chosen = h;
  }
  return chosen.isEmpty() ? QString() : QStringLiteral("http://%1/").arg(chosen);
}

QList<QList<bool>> qrModules(const QString& text) {
  QList<QList<bool>> rows;
  QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return rows;
  for (int y = 0; y < code->width; ++y) {
    QList<bool> row;
    for (int x = 0; x < code->width; ++x) row.append(code->data[y * code->width + x] & 1);
    rows.append(row);
  }
  QRcode_free(code);
  return rows;
}

}  // namespace phone
