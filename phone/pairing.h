#pragma once
// Pairing a phone: the address it opens (the page, with the phone's id and secret after "#",
// which a browser keeps to itself and never sends), and that address as a QR code to scan.
#include <QList>
#include <QString>

#include "phone/phones.h"

namespace phone {

// "http://192.168.1.20:8421/#p=ID.SECRET" for the server's address `base` ("http://…/").
QString pairingAddress(const QString& base, const Phone& phone);

// The address the phone should open: the home network's when the server listens there, else
// this computer's own (usable from this computer's browser only). `hosts` as the server names them.
QString pageBase(const QStringList& hosts);

// A QR code of `text` (error correction M), one row of modules per entry, true for dark; empty
// when the text cannot be encoded.
QList<QList<bool>> qrModules(const QString& text);

}  // namespace phone
