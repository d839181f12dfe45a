// The program's message boxes: one OK button, run modally (timers keep ticking).
#pragma once

#include <functional>
#include <string>

class QObject;

namespace gui {

enum class BoxKind { Warning, Error, Failure };

// Shows a box and returns when the user closes it. A box whose kind and text equal
// those of a box still open is held back: a failure that recurs at every timer tick
// then shows once until its box is answered.
void message_box(BoxKind kind, const std::string& text_cp932);

// Warning: caption "警告", warning icon.
void warning_box(const std::string& text_cp932);
// Error: caption "ｴﾗｰ", error icon.
void error_box(const std::string& text_cp932);
// The failure report: caption = the application title, error icon, the message with
// its full stop.
void failure_report(const std::string& message_cp932);

// Closes every open box, as if answered (the end of the session).
void close_all_boxes();

// Number of boxes open now.
int open_box_count();

// Runs f each time the last open box has closed, for as long as context lives.
void on_last_box_closed(QObject* context, std::function<void()> f);
// Runs f before each box opens, for as long as context lives.
void on_box_opening(QObject* context, std::function<void()> f);

}  // namespace gui
