/*
 * Works out and paints the picker's tile icon for an output type. IconLookOf takes the glyph, the
 * short label and the high-definition flag from the type's Special kind, words in its caption and
 * its file extension. RenderPickerIcon paints, in a 60-unit box, a gradient tile coloured by that
 * label, the glyph in the upper part, the label shrunk to fit, and a badge for high definition.
 * PickerIcon renders this at one and two times kPickerIconSize and puts both pictures into one
 * QIcon.
 */
#include "app/windows/PickerIcons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/windows/QtText.h"

namespace qv::app {

namespace {

// A plain, case-sensitive substring test, which is why both "iPod" and "ipod" are listed below.
bool Has(std::string_view caption, std::string_view word) {
  return caption.find(word) != std::string_view::npos;
}

// The order of the tests decides ties. The Special kinds come first, then the first caption group
// that matches wins, so a caption with both "电视" and "手机" gets the television glyph.
DeviceGlyph GlyphOf(const OutputType& type) {
  const std::string_view c = type.Caption;
  switch (type.Special) {
    case OutputSpecial::AudioOnly:
      return DeviceGlyph::Music;
    case OutputSpecial::TargetDvd:
    case OutputSpecial::TargetSvcd:
    case OutputSpecial::TargetVcd:
      return DeviceGlyph::Disc;
    default:
      break;
  }
  if (Has(c, "PSP") || Has(c, "PS3") || Has(c, "XboX")) return DeviceGlyph::Console;
  // " TV" needs a space before it, so "TV" at the very start of a caption does not match.
  if (Has(c, "电视") || Has(c, " TV") || Has(c, "机顶盒") || Has(c, "影碟机"))
    return DeviceGlyph::Television;
  if (Has(c, "平板") || Has(c, "iPad")) return DeviceGlyph::Tablet;
  // Pocket players are drawn like phones.
  if (Has(c, "手机") || Has(c, "iPhone") || Has(c, "iPod") || Has(c, "ipod") || Has(c, "MP4机") ||
      Has(c, "MP5") || Has(c, "SONY(索尼)") || Has(c, "移动播放设备"))
    return DeviceGlyph::Phone;
  if (Has(c, "Flash") || Has(c, "FLV") || Has(c, "SWF") || Has(c, "网络")) return DeviceGlyph::Web;
  // Any caption that matches no group is drawn as a computer.
  return DeviceGlyph::Computer;
}

// The label comes from the Special kind first, then from caption words, then from the extension.
// The last fallback drops the first character and upper-cases the rest, so ".mkv" gives "MKV" and
// an empty extension gives an empty label.
QString LabelOf(const OutputType& type) {
  switch (type.Special) {
    case OutputSpecial::TargetDvd:
      return QStringLiteral("DVD");
    case OutputSpecial::TargetSvcd:
      return QStringLiteral("SVCD");
    case OutputSpecial::TargetVcd:
      return QStringLiteral("VCD");
    default:
      break;
  }
  if (Has(type.Caption, "MJpeg")) return QStringLiteral("MJPEG");
  if (Has(type.Caption, "MPEG-2")) return QStringLiteral("MPEG2");
  // ".m4a" types are labelled by their codec rather than their extension.
  if (type.FileExt == ".m4a") return QStringLiteral("AAC");
  if (type.FileExt == ".mpg") return QStringLiteral("MPEG");
  const QString ext = ToQString(type.FileExt);
  return ext.mid(1).toUpper();
}

// Tile colours by format family; white text stays legible on all of them.
QColor TileColour(const QString& label) {
  static const struct {
    const char* Label;
    QRgb Colour;
  } kColours[] = {
      {"ASF", 0x1f5fa8},  {"WMV", 0x2b4c9b},   {"MP4", 0x23784a},   {"AVI", 0x6b3fb8},
      {"MPEG", 0x9b2c2c}, {"MPEG2", 0x8a2a4f}, {"DVD", 0x7a1f1f},   {"SVCD", 0x8c3a16},
      {"VCD", 0x8a5a00},  {"MKV", 0x1d6f70},   {"MOV", 0x3a4452},   {"SWF", 0xb0450f},
      {"FLV", 0xa33a12},  {"RM", 0x8e1f5e},    {"MJPEG", 0x6e3b1a}, {"MP3", 0xb0226a},
      {"WMA", 0x294a8f},  {"WAV", 0x2f6b3b},   {"AAC", 0x6a2c91},   {"AC3", 0x7c2d12},
      {"OGG", 0x5b3a1a},  {"MP2", 0x8b1d3f},   {"FLAC", 0x19607a},  {"AMR", 0x4a5a12},
  };
  // An exact linear search. A label missing from the table, the empty one included, gets the grey
  // below.
  for (const auto& entry : kColours) {
    if (label == QLatin1String(entry.Label)) return QColor::fromRgb(entry.Colour);
  }
  return QColor(0x44, 0x4c, 0x5a);
}

// Glyphs are drawn in a 100 x 100 box.
void DrawGlyph(QPainter& p, DeviceGlyph glyph) {
  // A pen 6 units wide in the glyph's 100-unit box becomes 1.8 pixels on a 60-pixel icon after the
  // 0.30 and pixels/60 scales.
  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case DeviceGlyph::Computer:
      p.drawRoundedRect(QRectF(14, 10, 72, 50), 5, 5);
      p.drawLine(QPointF(50, 60), QPointF(50, 74));
      p.drawLine(QPointF(32, 76), QPointF(68, 76));
      break;
    case DeviceGlyph::Phone:
      p.drawRoundedRect(QRectF(32, 4, 36, 74), 8, 8);
      p.drawLine(QPointF(44, 14), QPointF(56, 14));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(50, 68), 2.5, 2.5);
      break;
    case DeviceGlyph::Tablet:
      p.drawRoundedRect(QRectF(20, 6, 60, 72), 8, 8);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(50, 70), 2.5, 2.5);
      break;
    case DeviceGlyph::Television:
      p.drawRoundedRect(QRectF(10, 18, 80, 52), 6, 6);
      p.drawLine(QPointF(38, 4), QPointF(50, 16));
      p.drawLine(QPointF(62, 4), QPointF(50, 16));
      p.drawLine(QPointF(30, 70), QPointF(26, 78));
      p.drawLine(QPointF(70, 70), QPointF(74, 78));
      break;
    case DeviceGlyph::Console: {
      QPainterPath pad;
      pad.addRoundedRect(QRectF(8, 22, 84, 44), 22, 22);
      p.drawPath(pad);
      p.drawLine(QPointF(24, 44), QPointF(40, 44));
      p.drawLine(QPointF(32, 36), QPointF(32, 52));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(66, 38), 3.5, 3.5);
      p.drawEllipse(QPointF(76, 48), 3.5, 3.5);
      break;
    }
    case DeviceGlyph::Disc:
      p.drawEllipse(QPointF(50, 42), 36, 36);
      p.drawEllipse(QPointF(50, 42), 9, 9);
      // Qt arc angles are in sixteenths of a degree: a 60° highlight arc starting at 100°.
      p.drawArc(QRectF(26, 18, 48, 48), 100 * 16, 60 * 16);
      break;
    case DeviceGlyph::Web:
      p.drawEllipse(QPointF(50, 42), 36, 36);
      p.drawEllipse(QRectF(34, 6, 32, 72));
      p.drawLine(QPointF(14, 42), QPointF(86, 42));
      p.drawLine(QPointF(20, 24), QPointF(80, 24));
      p.drawLine(QPointF(20, 60), QPointF(80, 60));
      break;
    case DeviceGlyph::Music:
      p.drawLine(QPointF(40, 64), QPointF(40, 12));
      p.drawLine(QPointF(40, 12), QPointF(76, 4));
      p.drawLine(QPointF(76, 4), QPointF(76, 56));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(30, 66), 11, 8);
      p.drawEllipse(QPointF(66, 58), 11, 8);
      break;
  }
}

}  // namespace

IconLook IconLookOf(const OutputType& type) {
  const std::string_view c = type.Caption;
  // The flag is set by any of these words anywhere in the caption.
  return {GlyphOf(type), LabelOf(type),
          Has(c, "HD") || Has(c, "高清") || Has(c, "4K") || Has(c, "FHD")};
}

QImage RenderPickerIcon(const OutputType& type, int pixels) {
  const IconLook look = IconLookOf(type);
  // The image starts transparent, so the corners outside the rounded tile stay clear.
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // From here all drawing uses 60 units across, whatever the pixel size; for 120 pixels each unit
  // is 2 pixels.
  p.scale(pixels / 60.0, pixels / 60.0);

  // The tile, lighter at the top.
  const QColor colour = TileColour(look.Label);
  QLinearGradient fill(0, 0, 0, 60);
  fill.setColorAt(0, colour.lighter(125));
  fill.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(140), 1));
  p.setBrush(fill);
  // The tile is inset 1.5 units so its 1-unit border stays inside the 60-unit box.
  p.drawRoundedRect(QRectF(1.5, 1.5, 57, 57), 9, 9);

  // The glyph in the upper part.
  p.save();
  // Scaled by 0.30, the 100-unit glyph box covers x 15 to 45 and y 4 to 34, above the label's
  // band, which starts at y 36.
  p.translate(15, 4);
  p.scale(0.30, 0.30);
  DrawGlyph(p, look.Glyph);
  p.restore();

  // The short name across the bottom, shrunk until it fits.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  double size = 12;
  font.setPointSizeF(size);
  // Steps of 0.5 point from 12 until the label is at most 52 units wide, inside the 56-unit text
  // rectangle. At 6 points it stops shrinking even if the label is still too wide.
  while (size > 6 && QFontMetricsF(font).horizontalAdvance(look.Label) > 52) {
    size -= 0.5;
    font.setPointSizeF(size);
  }
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 36, 56, 20), Qt::AlignCenter, look.Label);

  // The badge sits at the top right, from x 39 to 56, clear of the glyph, which ends at x 45 only
  // below y 14... the badge spans y 4 to 14 beside the glyph's top.
  if (look.HighDefinition) {
    QFont badge(QStringLiteral("DejaVu Sans"));
    badge.setBold(true);
    badge.setPointSizeF(5.5);
    p.setFont(badge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xc3, 0x2b));
    p.drawRoundedRect(QRectF(39, 4, 17, 10), 3, 3);
    p.setPen(QColor(0x1a, 0x1a, 0x1a));
    p.drawText(QRectF(39, 4, 17, 10), Qt::AlignCenter, QStringLiteral("HD"));
  }
  return image;
}

QIcon PickerIcon(const OutputType& type) {
  QIcon icon;
  // Each pixmap carries its device pixel ratio, so Qt uses the 120-pixel one on screens at twice
  // the density.
  for (const int scale : {1, 2}) {
    QPixmap pixmap = QPixmap::fromImage(RenderPickerIcon(type, kPickerIconSize * scale));
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace qv::app
