// The pictures of the preview's image buttons, painted at start-up: a glyph on a small plate,
// once plain and once lit for while the mouse is over the button.
#pragma once

#include <QPixmap>

namespace qv::app {

enum class PreviewGlyph { Play, Pause, Stop, Sound, Muted, Camera, Settings };

struct ButtonPictures {
  QPixmap Normal;
  QPixmap Hover;
};

ButtonPictures PreviewButtonPictures(PreviewGlyph glyph);

}  // namespace qv::app
