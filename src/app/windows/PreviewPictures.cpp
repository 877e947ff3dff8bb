/*
 * Paints each preview button's two pictures at a fixed 40×28 size. Plate draws a rounded plate
 * with a vertical gradient, then passes the same painter to DrawGlyph, which draws one glyph
 * centred on it in the given ink. PreviewButtonPictures calls Plate twice, plain and then lit, so
 * the two pixmaps differ only in colour, never in shape.
 */
#include "app/windows/PreviewPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qv::app {
namespace {

// Every glyph coordinate is an offset from the centre (20, 14) of this size, so changing it keeps
// glyphs centred but does not scale them.
constexpr int kWidth = 40;
constexpr int kHeight = 28;

// Shapes are filled with no outline; only the sound waves and the muted cross set a pen of their
// own, after the speaker body is filled.
void DrawGlyph(QPainter& p, PreviewGlyph glyph, const QColor& ink) {
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const QPointF c(kWidth / 2.0, kHeight / 2.0);
  switch (glyph) {
    case PreviewGlyph::Play: {
      const QPointF tri[] = {{c.x() - 5, c.y() - 7}, {c.x() - 5, c.y() + 7}, {c.x() + 7, c.y()}};
      p.drawPolygon(tri, 3);
      break;
    }
    case PreviewGlyph::Pause:
      p.drawRect(QRectF(c.x() - 6, c.y() - 7, 4, 14));
      p.drawRect(QRectF(c.x() + 2, c.y() - 7, 4, 14));
      break;
    case PreviewGlyph::Stop:
      p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
      break;
    case PreviewGlyph::Sound:
    // Sound and Muted share the six-point speaker body; only what is drawn to its right differs.
    case PreviewGlyph::Muted: {
      const QPointF speaker[] = {{c.x() - 9, c.y() - 3}, {c.x() - 5, c.y() - 3},
                                 {c.x(), c.y() - 8},     {c.x(), c.y() + 8},
                                 {c.x() - 5, c.y() + 3}, {c.x() - 9, c.y() + 3}};
      p.drawPolygon(speaker, 6);
      p.setBrush(Qt::NoBrush);
      if (glyph == PreviewGlyph::Sound) {
        p.setPen(QPen(ink, 1.6));
        // Qt arc angles are in sixteenths of a degree, so both arcs run from -50° to +50°, the
        // side facing right; their centres sit at x+1 and x+3, which nests the waves.
        p.drawArc(QRectF(c.x() - 4, c.y() - 5, 10, 10), -50 * 16, 100 * 16);
        p.drawArc(QRectF(c.x() - 6, c.y() - 9, 18, 18), -50 * 16, 100 * 16);
      } else {
        p.setPen(QPen(QColor(200, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() + 3, c.y() - 4), QPointF(c.x() + 10, c.y() + 4));
        p.drawLine(QPointF(c.x() + 3, c.y() + 4), QPointF(c.x() + 10, c.y() - 4));
      }
      break;
    }
    case PreviewGlyph::Camera: {
      p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 5, 20, 13), 2, 2);
      p.drawRect(QRectF(c.x() - 4, c.y() - 8, 8, 4));
      p.setBrush(QColor(235, 235, 235));
      p.drawEllipse(c + QPointF(0, 1.5), 4.5, 4.5);
      p.setBrush(ink);
      p.drawEllipse(c + QPointF(0, 1.5), 2.5, 2.5);
      break;
    }
    case PreviewGlyph::Settings: {
      // A cog: eight teeth around a ring.
      QPainterPath cog;
      // Each tooth is drawn in a translated, rotated frame and the state is restored, so the
      // rotation never leaks into the ring drawn after; eight steps of 45° make the full turn.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.drawRect(QRectF(-1.8, -9, 3.6, 4));
        p.restore();
      }
      cog.addEllipse(c, 6.5, 6.5);
      cog.addEllipse(c, 2.8, 2.8);
      p.drawPath(cog);  // odd-even fill leaves the hole
      break;
    }
  }
}

// The plate is inset by half a pixel so the 1-pixel pen lands on whole pixels inside the pixmap;
// the transparent fill keeps the rounded corners see-through.
QPixmap Plate(PreviewGlyph glyph, bool lit) {
  QPixmap pixmap(kWidth, kHeight);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, kHeight);
  fill.setColorAt(0, lit ? QColor(214, 234, 255) : QColor(246, 246, 246));
  fill.setColorAt(1, lit ? QColor(150, 196, 245) : QColor(212, 212, 212));
  p.setPen(QPen(lit ? QColor(60, 120, 200) : QColor(150, 150, 150), 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 4, 4);
  DrawGlyph(p, glyph, lit ? QColor(20, 70, 150) : QColor(60, 60, 60));
  return pixmap;
}

}  // namespace

// Normal comes from the unlit plate and Hover from the lit one.
ButtonPictures PreviewButtonPictures(PreviewGlyph glyph) {
  return {Plate(glyph, false), Plate(glyph, true)};
}

}  // namespace qv::app
