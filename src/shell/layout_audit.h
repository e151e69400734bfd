// Help > Audit dialog layout: the Options dialog is built off screen in the current language,
// each tab is selected and laid out in turn, and every label and button with text is
// measured: needed = the width of its text without mnemonics plus the style's margins around
// it; available = its width as far as its ancestors leave it visible. Controls whose text
// needs more than they have are reported in a box and in "layout_audit.txt" (UTF-8 with a
// byte-order mark, CR LF), replaced on every run.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace shell {

struct TruncatedControl {
    int controlId = -1;
    std::string text;       // as set, mnemonics included
    std::string className;  // the widget's class ("QCheckBox", "QLabel", ...)
    int neededPx = 0;
    int availablePx = 0;
};

// A text as shown: "&" before a character is dropped, "&&" becomes "&", a final "&" stays.
std::string displayText(const std::string& text);

// Measures the labels and buttons with text among `widgets` and below them (ids from
// `ids`, -1 for the others), in order, and returns those that are too narrow.
std::vector<TruncatedControl> measureControls(const std::vector<QWidget*>& widgets, const std::vector<std::pair<QWidget*, int>>& ids);

// The report text: the heading, a blank line, one line a finding (long texts cut to 57
// characters and "...").
std::string auditReport(const std::vector<TruncatedControl>& findings);

// The report file's bytes: a UTF-8 byte-order mark, each "\n" written as "\r\n".
std::string reportFileBytes(const std::string& report);

// Where the report goes: beside the program when it is portable, in the state folder
// ($XDG_STATE_HOME/Vireon, or VIREON_PORTABLE_DIR) otherwise.
std::string reportPath();

// The findings of the real Options dialog, built and measured off screen.
std::vector<TruncatedControl> auditOptionsDialog(QWidget* owner);

// Command 120: the audit, its box and its file.
void runLayoutAudit();

}  // namespace shell
