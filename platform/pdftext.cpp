#include "platform/pdftext.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <map>
#include <optional>

namespace platform {

QFont noShaping(QFont font) {
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  return font;
}

// ---- The texts of a drawing ----

class TextRecorder::Engine : public QPaintEngine {
 public:
  Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append({item.text(), item.font()}); }
  Type type() const override { return QPaintEngine::User; }

  QList<DrawnText> texts;
};

TextRecorder::TextRecorder(QSize size, int dotsPerInch)
    : size_(size), dotsPerInch_(dotsPerInch), engine_(std::make_unique<Engine>()) {}

TextRecorder::~TextRecorder() = default;

QPaintEngine* TextRecorder::paintEngine() const { return engine_.get(); }

const QList<DrawnText>& TextRecorder::texts() const { return engine_->texts; }

int TextRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    case PdmWidthMM: return int(size_.width() * 25.4 / dotsPerInch_);
    case PdmHeightMM: return int(size_.height() * 25.4 / dotsPerInch_);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dotsPerInch_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
  }
  return 0;
}

namespace {

// ---- The characters drawn, by font and glyph ----

// A font's PostScript name (entry 6 of its 'name' table), by which a PDF file names it.
QByteArray postScriptName(const QRawFont& font) {
  const QByteArray table = font.fontTable("name");
  if (table.size() < 6) return {};
  const auto* d = reinterpret_cast<const uchar*>(table.constData());
  const int count = qFromBigEndian<quint16>(d + 2);
  const int strings = qFromBigEndian<quint16>(d + 4);
  QByteArray macName;
  for (int i = 0; i < count && 6 + 12 * (i + 1) <= table.size(); ++i) {
    const uchar* record = d + 6 + 12 * i;
    const quint16 platformId = qFromBigEndian<quint16>(record);
    const quint16 nameId = qFromBigEndian<quint16>(record + 6);
    const int length = qFromBigEndian<quint16>(record + 8);
    const int offset = qFromBigEndian<quint16>(record + 10);
    if (nameId != 6 || strings + offset + length > table.size()) continue;
    const uchar* text = d + strings + offset;
    if (platformId == 0 || platformId == 3) {  // UTF-16, big-endian
      QByteArray name;
      for (int k = 0; k + 1 < length; k += 2) name.append(char(qFromBigEndian<quint16>(text + k)));
      return name;
    }
    if (platformId == 1) macName = QByteArray(reinterpret_cast<const char*>(text), length);
  }
  return macName;
}

// The characters drawn in each font (a face of a font file, whatever its size), by glyph.
class DrawnCharacters {
 public:
  explicit DrawnCharacters(const QList<DrawnText>& drawn) {
    QSet<QString> seen;  // font and character
    for (const DrawnText& d : drawn) {
      const QString fontKey = d.font.key() + QLatin1Char('\n');
      for (const QChar c : d.text) {
        if (c.isSurrogate()) continue;  // beyond the BMP: the writer's text map names none
        const QString key = fontKey + c;
        if (seen.contains(key)) continue;
        seen.insert(key);
        add(c, d.font);
      }
    }
  }

  bool isEmpty() const { return faces_.isEmpty(); }

  // The character drawn with the glyph that the font named `font` has for `named`, when that
  // is another character and `named` itself was not drawn in that font.
  std::optional<QChar> drawnFor(const QByteArray& font, QChar named) const {
    QList<const Face*> faces;
    for (const Face& f : faces_)
      if (f.name == font) faces.append(&f);
    if (faces.isEmpty())  // a font the drawing does not name so: every font drawn
      for (const Face& f : faces_) faces.append(&f);
    for (const Face* f : faces) {
      if (f->drawn.contains(named)) return std::nullopt;
      const QList<quint32> glyphs = f->font.glyphIndexesForString(QString(named));
      if (glyphs.size() != 1 || glyphs[0] == 0) continue;
      const auto drawn = f->byGlyph.constFind(glyphs[0]);
      if (drawn != f->byGlyph.cend() && *drawn != named) return *drawn;
    }
    return std::nullopt;
  }

 private:
  struct Face {
    QByteArray name;  // the PostScript name
    QRawFont font;
    QHash<quint32, QChar> byGlyph;  // the first character drawn with each glyph
    QSet<QChar> drawn;
  };

  // The glyph that draws `c` in `font` (the font that its fallback gives for it), as a text
  // drawn without shaping draws it.
  void add(QChar c, const QFont& font) {
    QTextLayout layout(QString(c), noShaping(font));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1) return;
    const QRawFont raw = runs[0].rawFont();
    QByteArray name = postScriptName(raw);
    if (name.isEmpty()) name = (raw.familyName() + QLatin1Char('-') + raw.styleName()).toUtf8();
    auto face = std::find_if(faces_.begin(), faces_.end(), [&](const Face& f) { return f.name == name; });
    if (face == faces_.end()) {
      faces_.append(Face{name, raw, {}, {}});
      face = faces_.end() - 1;
    }
    face->drawn.insert(c);
    const quint32 glyph = runs[0].glyphIndexes()[0];
    if (!face->byGlyph.contains(glyph)) face->byGlyph.insert(glyph, c);
  }

  QList<Face> faces_;
};

// ---- The text maps of a PDF file ----

// UTF-16 code units from hexadecimal digits, four a unit ("53E3" → 口); null when malformed.
QString unitsOf(QStringView hex) {
  if (hex.isEmpty() || hex.size() % 4 != 0) return {};
  QString units;
  for (qsizetype i = 0; i < hex.size(); i += 4) {
    bool ok = false;
    const ushort unit = hex.mid(i, 4).toUShort(&ok, 16);
    if (!ok) return {};
    units.append(QChar(unit));
  }
  return units;
}

QString hexOf(uint value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

QString hexOf(const QString& units) {
  QString hex;
  for (const QChar u : units) hex += hexOf(u.unicode());
  return hex;
}

// A text map's entries: glyph (character id) → the characters it stands for. `first` and
// `last` are where its bfrange and bfchar sections begin and end.
struct TextMap {
  std::map<uint, QString> names;
  qsizetype first = -1;
  qsizetype last = -1;
};

std::optional<TextMap> readTextMap(const QString& cmap) {
  static const QRegularExpression section(QStringLiteral(R"(\d+\s+begin(bfrange|bfchar)\s(.*?)endbf(?:range|char))"),
                                          QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression rangeEntry(
      QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(?:<([0-9A-Fa-f]+)>|\[([^\]]*)\]))"));
  static const QRegularExpression charEntry(QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"));
  static const QRegularExpression hexString(QStringLiteral(R"(<([0-9A-Fa-f]+)>)"));
  TextMap map;
  for (auto s = section.globalMatch(cmap); s.hasNext();) {
    const QRegularExpressionMatch m = s.next();
    if (map.first < 0) map.first = m.capturedStart();
    map.last = m.capturedEnd();
    const QString body = m.captured(2);
    if (m.captured(1) == QLatin1String("bfchar")) {
      for (auto e = charEntry.globalMatch(body); e.hasNext();) {
        const QRegularExpressionMatch entry = e.next();
        bool ok = false;
        const uint id = entry.captured(1).toUInt(&ok, 16);
        const QString units = unitsOf(entry.capturedView(2));
        if (!ok || units.isNull()) return std::nullopt;
        map.names[id] = units;
      }
      continue;
    }
    for (auto e = rangeEntry.globalMatch(body); e.hasNext();) {
      const QRegularExpressionMatch entry = e.next();
      bool okLow = false, okHigh = false;
      const uint low = entry.captured(1).toUInt(&okLow, 16);
      const uint high = entry.captured(2).toUInt(&okHigh, 16);
      if (!okLow || !okHigh || high < low) return std::nullopt;
      if (entry.hasCaptured(3) && !entry.captured(3).isEmpty()) {
        // Consecutive glyphs, consecutive characters: the last unit counts up.
        const QString start = unitsOf(entry.capturedView(3));
        if (start.isNull()) return std::nullopt;
        for (uint id = low; id <= high; ++id) {
          QString units = start;
          units.back() = QChar(ushort(units.back().unicode() + (id - low)));
          map.names[id] = units;
        }
      } else {
        uint id = low;
        for (auto h = hexString.globalMatch(entry.captured(4)); h.hasNext() && id <= high; ++id) {
          const QString units = unitsOf(h.next().capturedView(1));
          if (units.isNull()) return std::nullopt;
          map.names[id] = units;
        }
      }
    }
  }
  if (map.first < 0) return std::nullopt;
  return map;
}

// The entries as bfchar sections of at most 100 entries each (the most a section may hold).
QString textMapEntries(const std::map<uint, QString>& names) {
  QString out;
  auto at = names.cbegin();
  while (at != names.cend()) {
    QString entries;
    int n = 0;
    for (; at != names.cend() && n < 100; ++at, ++n)
      entries += QLatin1Char('<') + hexOf(at->first) + QStringLiteral("> <") + hexOf(at->second) + QStringLiteral(">\n");
    out += QStringLiteral("%1 beginbfchar\n").arg(n) + entries + QStringLiteral("endbfchar\n");
  }
  return out;
}

// A part of the file replaced: `length` bytes at `at` by `bytes`.
struct Edit {
  qsizetype at = 0;
  qsizetype length = 0;
  QByteArray bytes;
};

// The file with the edits made (in order, none overlapping, all before its cross-reference
// table) and the table and its place given anew; empty when the table is not where the file
// says.
QByteArray withEdits(const QByteArray& pdf, const QString& text, const QList<Edit>& edits) {
  static const QRegularExpression tail(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
  const QRegularExpressionMatch end = tail.match(text);
  if (!end.hasMatch()) return {};
  const qsizetype table = end.captured(1).toLongLong();
  if (table <= 0 || table >= text.size() || text.mid(table, 4) != QLatin1String("xref")) return {};
  qsizetype moved = 0;
  for (const Edit& e : edits) {
    if (e.at + e.length > table) return {};
    moved += e.bytes.size() - e.length;
  }
  auto shifted = [&edits](qsizetype offset) {
    for (const Edit& e : edits)
      if (e.at < offset) offset += e.bytes.size() - e.length;
    return offset;
  };

  QByteArray out;
  out.reserve(pdf.size() + moved);
  qsizetype from = 0;
  for (const Edit& e : edits) {
    out += pdf.mid(from, e.at - from);
    out += e.bytes;
    from = e.at + e.length;
  }
  out += pdf.mid(from, end.capturedStart(1) - from);
  // The entries of the table ("0000012345 00000 n"): each object's new place.
  static const QRegularExpression entry(QStringLiteral(R"((\d{10}) (\d{5}) n)"));
  const qsizetype trailer = text.indexOf(QLatin1String("trailer"), table);
  if (trailer < 0) return {};
  for (auto e = entry.globalMatch(text.left(trailer), table); e.hasNext();) {
    const QRegularExpressionMatch m = e.next();
    const QByteArray place = QByteArray::number(shifted(m.captured(1).toLongLong())).rightJustified(10, '0');
    if (place.size() != 10) return {};
    out.replace(m.capturedStart(1) + moved, 10, place);
  }
  out += QByteArray::number(table + moved);
  out += pdf.mid(end.capturedEnd(1));
  return out;
}

}  // namespace

QByteArray pdfWithDrawnText(const QByteArray& pdf, const QList<DrawnText>& drawn) {
  const DrawnCharacters characters(drawn);
  if (characters.isEmpty()) return pdf;
  // One character a byte: places in the text are places in the file.
  const QString text = QString::fromLatin1(pdf);

  // The fonts with a text map: "/BaseFont /Name … /ToUnicode 15 0 R" in one object.
  static const QRegularExpression toUnicode(QStringLiteral(R"(/ToUnicode\s+(\d+)\s+0\s+R)"));
  static const QRegularExpression baseFont(QStringLiteral(R"(/BaseFont\s*/([^\s/<>\[\]()]+))"));
  std::map<int, QByteArray> fontOfMap;  // the text map's object → the font's name
  for (auto t = toUnicode.globalMatch(text); t.hasNext();) {
    const QRegularExpressionMatch m = t.next();
    const qsizetype object = text.lastIndexOf(QLatin1String(" obj"), m.capturedStart());
    if (object < 0) continue;
    QRegularExpressionMatch name;
    for (auto b = baseFont.globalMatch(text.mid(object, m.capturedStart() - object)); b.hasNext();) name = b.next();
    if (!name.hasMatch()) continue;
    QString fontName = name.captured(1);
    if (fontName.size() > 7 && fontName[6] == QLatin1Char('+')) fontName = fontName.mid(7);  // a subset's tag
    fontOfMap[m.captured(1).toInt()] = fontName.toLatin1();
  }

  QList<Edit> edits;
  for (const auto& [object, font] : fontOfMap) {
    // An uncompressed stream of a length given in place: "15 0 obj\n<< /Length 511 >>\nstream\n".
    const QRegularExpression start(QStringLiteral(R"((?:^|[\r\n])%1 0 obj\s*(<<\s*/Length\s+(\d+)\s*>>\s*stream\r?\n))").arg(object));
    const QRegularExpressionMatch m = start.match(text);
    if (!m.hasMatch()) continue;
    const qsizetype data = m.capturedEnd();
    const qsizetype length = m.captured(2).toLongLong();
    if (data + length > text.size()) continue;
    const QString cmap = text.mid(data, length);
    std::optional<TextMap> map = readTextMap(cmap);
    if (!map) continue;
    bool changed = false;
    for (auto& [id, units] : map->names) {
      if (units.size() != 1) continue;
      if (const std::optional<QChar> drawnChar = characters.drawnFor(font, units[0])) {
        units = QString(*drawnChar);
        changed = true;
      }
    }
    if (!changed) continue;
    const QByteArray rewritten =
        (cmap.left(map->first) + textMapEntries(map->names) + cmap.mid(map->last)).toLatin1();
    QByteArray stream = "<< /Length " + QByteArray::number(rewritten.size()) + " >>\nstream\n" + rewritten;
    edits.append(Edit{m.capturedStart(1), data + length - m.capturedStart(1), stream});
  }
  if (edits.isEmpty()) return pdf;
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  const QByteArray out = withEdits(pdf, text, edits);
  return out.isEmpty() ? pdf : out;
}

QString putDrawnTextIntoPdfFile(const QString& path, const QList<DrawnText>& drawn) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return in.errorString();
  const QByteArray pdf = in.readAll();
  in.close();
  const QByteArray mended = pdfWithDrawnText(pdf, drawn);
  if (mended == pdf) return {};
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(mended) != mended.size() || !out.commit()) return out.errorString();
  return {};
}

}  // namespace platform
