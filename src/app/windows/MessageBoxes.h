// The program's information boxes, caption "提示", with a Chinese button.
#pragma once

#include <QString>

class QWidget;

namespace qv::app {

inline constexpr const char* kHintCaption = "提示";

// Modal; returns when the user closes the box. The box's object name is "HintBox".
void ShowHint(QWidget* parent, const QString& text);

}  // namespace qv::app
