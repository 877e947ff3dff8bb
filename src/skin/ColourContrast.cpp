/*
 * Splits a Qt style sheet with regular expressions into rules of selectors and bodies, pulls the
 * text and background colours out of each body, and pairs them per selector for contrast checks.
 * TextColourPairs makes two passes over the rules: the first records the last colour each selector
 * sets, and the second emits a pair for each selector that sets one, taking the missing side from
 * its parent selector or from the base rules. ContrastRatio applies the WCAG relative-luminance
 * formula to sRGB channels.
 */
#include "skin/ColourContrast.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qv::skin {

namespace {

// Linearises one sRGB channel: 0..255 is scaled to 0..1, divided by 12.92 up to 0.03928 and raised
// to 2.4 above it, so 255 gives 1.0 and 0 gives 0.
double Channel(int value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Weighted sum of the linear channels: white gives 1.0, black 0.0.
double Luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

struct Rule {
  QStringList Selectors;
  QString Body;
};

// Comments are removed first, so braces inside them cannot split a rule. The rule pattern stops at
// the first closing brace, so nested braces are not understood. Rules stay in sheet order, which
// the later-wins tables below rely on.
QVector<Rule> Rules(QString sheet) {
  static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                           QRegularExpression::DotMatchesEverythingOption);
  sheet.remove(comments);
  QVector<Rule> rules;
  static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
  for (auto it = rule.globalMatch(sheet); it.hasNext();) {
    const auto match = it.next();
    Rule r;
    for (const QString& s : match.captured(1).split(u',')) r.Selectors << s.trimmed();
    r.Body = match.captured(2);
    rules << r;
  }
  return rules;
}

// The value of a property, empty when the rule does not set it. `color` must not match
// `background-color` or `selection-color`, hence the look-behind.
QString Property(const QString& body, const QString& name) {
  // Built on every call because the name varies. Only the first match counts, and the value runs
  // to the next semicolon or the end of the body.
  const QRegularExpression re(QStringLiteral("(?<![-\\w])") + QRegularExpression::escape(name) +
                              QStringLiteral("\\s*:\\s*([^;]+)"));
  const auto match = re.match(body);
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Every colour named in a value: hex, rgb(...), or a colour name; "transparent" and "none"
// name nothing.
QVector<QColor> Colours(const QString& value) {
  QVector<QColor> colours;
  // Hex of 3 to 8 digits, rgb() with exactly three integers (so v below always holds three
  // numbers), or a bare word. Words inside gradients such as "stop" are dropped by the colour-name
  // check.
  static const QRegularExpression token(QStringLiteral(
      "#[0-9a-fA-F]{3,8}|rgb\\(\\s*\\d+\\s*,\\s*\\d+\\s*,\\s*\\d+\\s*\\)|[A-Za-z]+"));
  for (auto it = token.globalMatch(value); it.hasNext();) {
    const QString text = it.next().captured(0);
    // The opening parenthesis tells rgb(...) apart from names beginning with r, such as "red".
    if (text.startsWith(u'r') && text.contains(u'(')) {
      static const QRegularExpression numbers(QStringLiteral("\\d+"));
      QVector<int> v;
      for (auto n = numbers.globalMatch(text); n.hasNext();) v << n.next().captured(0).toInt();
      colours << QColor(v[0], v[1], v[2]);
    } else if (text.startsWith(u'#') ||
               (QColor::isValidColorName(text) && text != QLatin1String("transparent"))) {
      colours << QColor::fromString(text);
    }
  }
  return colours;
}

QVector<QColor> Background(const QString& body) {
  // background-color wins over the background shorthand when a rule sets both.
  QString value = Property(body, QStringLiteral("background-color"));
  if (value.isEmpty()) value = Property(body, QStringLiteral("background"));
  return Colours(value);
}

QColor TextColour(const QString& body) {
  // Only the first colour of the value counts as the text colour.
  const auto colours = Colours(Property(body, QStringLiteral("color")));
  return colours.isEmpty() ? QColor() : colours.front();
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // White on black gives (1 + 0.05) / (0 + 0.05) = 21; two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QVector<TextOnBackground> TextColourPairs(const QString& sheet) {
  const QVector<Rule> rules = Rules(sheet);

  // What each single selector sets, later rules winning as in Qt.
  QHash<QString, QColor> textOf;
  // Keyed by exact selector text; a later rule setting the same selector overwrites the entry.
  QHash<QString, QVector<QColor>> backgroundOf;
  for (const Rule& rule : rules) {
    const QColor text = TextColour(rule.Body);
    const QVector<QColor> background = Background(rule.Body);
    for (const QString& selector : rule.Selectors) {
      if (text.isValid()) textOf[selector] = text;
      if (!background.isEmpty()) backgroundOf[selector] = background;
    }
  }
  // The page text sits on: the base rules' backgrounds (the dialogs' gradients included).
  QColor baseText(Qt::black);
  QVector<QColor> baseBackground;
  // A later base selector's text colour replaces an earlier one, while backgrounds from all four
  // accumulate, so text is checked against each of them.
  for (const char* base : {"*", "QWidget", "QDialog", "QMainWindow"}) {
    const QString selector = QString::fromLatin1(base);
    if (textOf.contains(selector)) baseText = textOf[selector];
    if (backgroundOf.contains(selector)) baseBackground += backgroundOf[selector];
  }
  if (baseBackground.isEmpty()) baseBackground << QColor(Qt::white);

  // A selector without its own colour takes its parent's: "QMenuBar::item:selected" looks at
  // "QMenuBar::item", then "QMenuBar", then the base.
  auto inherited = [&](QString selector, auto& table, auto fallback) {
    // Returns a copy of the nearest entry found by stripping the last pseudo-state or sub-control.
    for (;;) {
      if (table.contains(selector)) return table[selector];
      const qsizetype cut = selector.lastIndexOf(u':');
      if (cut <= 0) return fallback;
      // Trace of "QMenuBar::item:selected": the char before the last colon is 'm', so the cut
      // leaves "QMenuBar::item"; next, the char before is a colon, so both colons go and
      // "QMenuBar" is left; that has no colon (cut is -1), so the fallback is returned.
      selector.truncate(selector.at(cut - 1) == u':' ? cut - 1 : cut);
    }
  };

  // Parts that never carry text.
  static const QRegularExpression textless(
      QStringLiteral("::(indicator|handle|add-line|sub-line|add-page|sub-page|drop-down|down-arrow|"
                     "up-arrow|groove|branch|tear|separator|title|pane|tab-bar|corner)"));
  QVector<TextOnBackground> pairs;
  for (const Rule& rule : rules) {
    const QColor ownText = TextColour(rule.Body);
    const QVector<QColor> ownBackground = Background(rule.Body);
    for (const QString& selector : rule.Selectors) {
      // Disabled controls are exempt from the contrast rule.
      if (selector.contains(QStringLiteral(":disabled")) || textless.match(selector).hasMatch())
        continue;
      // Each rule yields its own pair, so a selector set in several rules gives several pairs, and
      // sides come from this rule first, not from the tables.
      if (ownText.isValid() || !ownBackground.isEmpty()) {
        pairs.push_back(
            {selector, ownText.isValid() ? ownText : inherited(selector, textOf, baseText),
             !ownBackground.isEmpty() ? ownBackground
                                      : inherited(selector, backgroundOf, baseBackground)});
      }
      const auto selectionText = Colours(Property(rule.Body, QStringLiteral("selection-color")));
      const auto selectionBack =
          Colours(Property(rule.Body, QStringLiteral("selection-background-color")));
      // A selection pair is added only when the same rule sets both selection colours.
      if (!selectionText.isEmpty() && !selectionBack.isEmpty()) {
        pairs.push_back(
            {selector + QStringLiteral(" (selection)"), selectionText.front(), selectionBack});
      }
    }
  }
  return pairs;
}

}  // namespace qv::skin
