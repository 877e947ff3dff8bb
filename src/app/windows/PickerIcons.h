// The pictures of the picker's 82 output types, drawn by the program: a glyph for the kind of
// device (computer, phone, tablet, television, game console, disc, web, music) and the
// format's short name on a coloured tile.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

inline constexpr int kPickerIconSize = 60;

enum class DeviceGlyph { Computer, Phone, Tablet, Television, Console, Disc, Web, Music };

struct IconLook {
  DeviceGlyph Glyph;
  QString Label;  // "MP4", "DVD", ...
  bool HighDefinition;
};

IconLook IconLookOf(const OutputType& type);
// One picture at `pixels` (60 for the list, 120 for screens at twice the density).
QImage RenderPickerIcon(const OutputType& type, int pixels);
// Both sizes, so the list stays crisp on high-density screens.
QIcon PickerIcon(const OutputType& type);

}  // namespace qv::app
