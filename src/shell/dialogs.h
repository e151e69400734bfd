// The small modal dialogs of the main window: Open URL, Jump to Time and the Tag window.
#pragma once

#include <QString>

class QWidget;

namespace shell {

// Open URL: the clipboard's text is offered when it is an http(s) URL. Returns the URL typed,
// empty after Cancel.
QString askOpenUrl(QWidget* owner);
// The clipboard rule on its own: the text when it begins with http:// or https:// (any case).
QString urlFromClipboardText(const QString& clipboard);

// Jump to Time: pre-filled with `current`; returns the text typed, empty after Cancel.
QString askJumpToTime(QWidget* owner, const QString& current);

// Save Effect Preset: the name typed (at most 127 characters), empty after Cancel.
QString askPresetName(QWidget* owner);

// The read-only Tag window showing one field's value, captioned with its label.
void showTagWindow(QWidget* owner, const QString& label, const QString& value);

}  // namespace shell
