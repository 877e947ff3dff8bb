// Legibility of a skin: the contrast ratio of text against its background (WCAG 2), and the
// colour pairs a style sheet puts text on.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

namespace qv::skin {

// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// One place where a sheet draws text: the rule's selector, the text colour, and every colour
// the text may sit on (each stop of a gradient, or the sheet's base background when the rule
// sets none).
struct TextOnBackground {
  QString Selector;
  QColor Text;
  QVector<QColor> Backgrounds;
};

// The text/background pairs of a style sheet. A rule that sets only a background is paired
// with the base text colour (the rule for "QWidget" or "*"); a rule that sets only a text
// colour with the base background.
QVector<TextOnBackground> TextColourPairs(const QString& sheet);

}  // namespace qv::skin
