/*
 * Builds the modal about dialog: a picture painted in code on the left and, beside it, a column
 * with the enlarged bold title, the team line, two clickable address labels and a default button
 * that accepts the dialog. The address labels send their activated links through OpenDesktopUrl,
 * so whichever opener is installed decides what happens.
 */
#include "app/windows/AboutDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/ProductInfo.h"
#include "app/windows/DesktopOpen.h"
#include "app/windows/SkinManager.h"

namespace qv::app {
namespace {

// A caption followed by an address the user can open with the mouse or the keyboard.
QLabel* LinkLabel(const QString& caption, const QString& shown, const QString& url,
                  QWidget* parent) {
  // Rich text is needed for the anchor; the address and its shown text are both HTML-escaped so
  // that characters such as & or < cannot break the markup.
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setText(
      caption +
      QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), shown.toHtmlEscaped()));
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setFocusPolicy(Qt::TabFocus);
  label->setAccessibleName(caption + shown);
  QObject::connect(label, &QLabel::linkActivated, parent,
                   [](const QString& link) { OpenDesktopUrl(QUrl(link)); });
  return label;
}

}  // namespace

QPixmap ProductPicture(int size) {
  QPixmap pixmap(size, size);
  // Transparent first, so the corners outside the rounded square stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, size, size);
  fill.setColorAt(0, QColor(0x2b, 0x7c, 0xd3));
  fill.setColorAt(1, QColor(0x12, 0x3a, 0x78));
  p.setBrush(fill);
  p.setPen(Qt::NoPen);
  // Inset by 2 on each side with corner radius size/6: for size 96 this is a 92 by 92 square with
  // radius 16.
  p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 6.0, size / 6.0);
  // A strip of film with a play mark: the converter's subject.
  const qreal strip = size * 0.22;
  p.setBrush(QColor(255, 255, 255, 60));
  // The translucent strip is centred vertically, 0.22·size high and 0.76·size wide from 0.12·size;
  // for 96 it spans x 11.52 to 84.48 and y 37.44 to 58.56.
  p.drawRect(QRectF(size * 0.12, size * 0.5 - strip / 2, size * 0.76, strip));
  p.setBrush(QColor(255, 255, 255, 140));
  // Six brighter holes, 0.12·size apart from 0.15·size, each 0.05 by 0.04 of size and 2 pixels
  // below the strip's top; for 96 their left edges run from 14.4 to 72.
  for (int i = 0; i < 6; ++i)
    p.drawRect(
        QRectF(size * (0.15 + i * 0.12), size * 0.5 - strip / 2 + 2, size * 0.05, size * 0.04));
  // The right-pointing triangle goes from (0.40, 0.28) to (0.72, 0.50) to (0.40, 0.72) of the
  // size.
  QPainterPath play;
  play.moveTo(size * 0.40, size * 0.28);
  play.lineTo(size * 0.72, size * 0.50);
  play.lineTo(size * 0.40, size * 0.72);
  play.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(play);
  return pixmap;
}

TForm4::TForm4(TSkinManager& skins, QWidget* parent) : QDialog(parent), skins_(skins) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("关于"));
  setModal(true);
  setFixedSize(410, 283);

  auto* layout = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(ProductPicture(96));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  layout->addWidget(picture);

  auto* text = new QVBoxLayout;
  auto* title = new QLabel(QString::fromUtf8(kProductTitle), this);
  title->setObjectName(QStringLiteral("Label1"));
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  title->setFont(big);
  text->addWidget(title);
  auto* team = new QLabel(QStringLiteral("作者：") + QString::fromUtf8(kTeamName), this);
  team->setObjectName(QStringLiteral("Label2"));
  text->addWidget(team);
  QLabel* web = LinkLabel(QStringLiteral("网址："), QString::fromUtf8(kWebAddress),
                          QString::fromUtf8(kWebAddress), this);
  web->setObjectName(QStringLiteral("WebLink"));
  text->addWidget(web);
  QLabel* mail = LinkLabel(QStringLiteral("联系信箱："), QString::fromUtf8(kMailAddress),
                           QStringLiteral("mailto:") + QString::fromUtf8(kMailAddress), this);
  mail->setObjectName(QStringLiteral("MailLink"));
  text->addWidget(mail);
  text->addStretch();
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setAccessibleName(QStringLiteral("确定"));
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  text->addWidget(ok, 0, Qt::AlignRight);
  layout->addLayout(text, 1);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm4::showEvent(QShowEvent* event) {
  skins_.ApplyStored();
  QDialog::showEvent(event);
}

}  // namespace qv::app
