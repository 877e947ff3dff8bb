// Legibility of a skin: the contrast ratio of text against its background (WCAG 2), and the
// colour pairs a style sheet puts text on.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

namespace qv::skin {

// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// One place where a sheet draws text: a selector, its text colour, and every colour the text
// may sit on (each stop of a gradient).
struct TextOnBackground {
  QString Selector;
  QColor Text;
  QVector<QColor> Backgrounds;
};

// The text/background pairs of a style sheet, one per selector that sets a colour. A colour
// the selector leaves unset comes from its parent selector ("QMenuBar::item" from "QMenuBar"),
// else from the base rules (QWidget, QDialog). Disabled states and parts without text
// (indicators, handles ...) are left out.
QVector<TextOnBackground> TextColourPairs(const QString& sheet);

}  // namespace qv::skin
