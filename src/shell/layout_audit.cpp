/*
 * Finds labels and buttons whose text is wider than the room they have. auditOptionsDialog shows
 * the Options dialog without it reaching the screen and selects each tab in turn. It lays the page
 * out and passes it to measureControls, then does the same for the dialog's direct children other
 * than the tabs. measureControls compares neededWidth, taken from the shown text with
 * displayText's mnemonics removed, against visibleWidth, the width after clipping by the widget's
 * ancestors. runLayoutAudit turns the findings into text with auditReport, writes it as
 * reportFileBytes to reportPath, and shows it in a box.
 */
#include "shell/layout_audit.h"

#include "dialogkit/boxes.h"
#include "dialogkit/text.h"
#include "platform/atomic_file.h"
#include "platform/localization.h"
#include "platform/paths.h"
#include "shell/main_window.h"
#include "shell/options/options_dialog.h"
#include "shell/options_ports.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace shell {
namespace {

// A cut text is kCutText characters plus "...", which stays within kLongText. A text of 61
// characters becomes 57 + 3 = 60, and one of exactly 60 is kept whole.
constexpr int kLongText = 60;
constexpr int kCutText = 57;

// The width of `text` (its widest line) in the widget's font, as Qt's own size hints take it.
int textWidth(const QWidget* w, const QString& text) {
    return w->style()->itemTextRect(w->fontMetrics(), QRect(), 0, false, text).width();
}

// What the text needs, with the style's margins around it; 0 when the control cannot clip it.
int neededWidth(QWidget* w, const QString& shown) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap()) return 0;  // wraps instead of being cut
        const QMargins m = label->contentsMargins();
        // A negative indent is counted as none.
        const int indent = label->indent() > 0 ? label->indent() : 0;
        // The margin is added on both sides and the indent once; size() takes the widest line of a
        // multi-line text.
        return w->fontMetrics().size(0, shown).width() + m.left() + m.right() + 2 * label->margin() + indent;
    }
    // Callers pass only labels and buttons, so anything that is not a label is taken as a button.
    auto* button = qobject_cast<QAbstractButton*>(w);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = shown;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QSize text(textWidth(w, shown), w->fontMetrics().height());
    QSize content = text;
    if (!button->icon().isNull()) content.rwidth() += button->iconSize().width() + 4;
    // Check boxes and radio buttons are measured with their own contents type so that their
    // indicator is counted.
    const QStyle::ContentsType type = qobject_cast<QCheckBox*>(w)      ? QStyle::CT_CheckBox
                                      : qobject_cast<QRadioButton*>(w) ? QStyle::CT_RadioButton
                                                                       : QStyle::CT_PushButton;
    if (type == QStyle::CT_PushButton) option.features = QStyleOptionButton::None;
    return w->style()->sizeFromContents(type, &option, content, w).width();
}

// The part of the widget's width that its ancestors up to `root` leave visible.
int visibleWidth(const QWidget* w, const QWidget* root) {
    // The visible span is shifted into each parent's coordinates and clipped to that parent's
    // width. A widget 200 px wide at x = 50 in a parent 180 px wide keeps [50, 180), so 130 px are
    // visible.
    int left = 0, right = w->width();
    for (const QWidget* p = w; p != root && p->parentWidget() && !p->isWindow(); p = p->parentWidget()) {
        left = std::max(left + p->x(), 0);
        right = std::min(right + p->x(), p->parentWidget()->width());
    }
    return std::max(0, right - left);
}

QString cutLong(const QString& text) { return text.size() > kLongText ? text.left(kCutText) + "..." : text; }

}  // namespace

std::string displayText(const std::string& text) {
    std::string out;
    // "&Save && Close" becomes "Save & Close": the first "&" is dropped, the pair leaves one "&",
    // and a final "&" falls through to the plain copy.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] == '&') out += '&';
            ++i;
            if (text[i] != '&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<TruncatedControl> measureControls(const std::vector<QWidget*>& widgets, const std::vector<std::pair<QWidget*, int>>& ids) {
    // If a widget were listed twice, the map would keep its first id.
    const std::map<QWidget*, int> idOf(ids.begin(), ids.end());
    std::vector<TruncatedControl> found;
    for (QWidget* root : widgets) {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        // findChildren leaves out the root itself, so the root is added and measured first.
        all.prepend(root);
        for (QWidget* w : all) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
            else continue;
            // Pages of tabs that are not selected are hidden, so they pass this test only while
            // their tab is current.
            if (text.isEmpty() || !w->isVisibleTo(w->window())) continue;
            const int needed = neededWidth(w, QString::fromStdString(displayText(text.toStdString())));
            // When the root is not a window, the root's own place in its parent also clips it.
            const int available = visibleWidth(w, root->isWindow() ? root : root->parentWidget());
            if (needed <= available) continue;
            const auto id = idOf.find(w);
            // The report keeps the text as it was set, mnemonics included, although the
            // measurement used the shown text.
            found.push_back({id == idOf.end() ? -1 : id->second, text.toStdString(), w->metaObject()->className(), needed, available});
        }
    }
    return found;
}

std::string auditReport(const std::vector<TruncatedControl>& findings) {
    std::string report = i18n::tr("Truncated controls:") + "\n\n";
    for (const TruncatedControl& f : findings) {
        const std::string text = cutLong(QString::fromStdString(f.text)).toStdString();
        char numbers[96];
        // The closing quote of the text is part of this format, so it follows the cut text.
        std::snprintf(numbers, sizeof numbers, "\" (needs %d px, has %d px)\n", f.neededPx, f.availablePx);
        report += "  [" + std::to_string(f.controlId) + "] " + f.className + " \u2014 \"" + text + numbers;
    }
    return report;
}

std::string reportFileBytes(const std::string& report) {
    std::string out = "\xEF\xBB\xBF";
    for (char c : report) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string reportPath() {
    const char* portable = std::getenv("VIREON_PORTABLE_DIR");
    // An empty VIREON_PORTABLE_DIR counts as unset.
    const bool portableDir = portable && *portable;
    return (paths::isInstalled() || portableDir ? paths::stateDir() : paths::executableDir()) + "/layout_audit.txt";
}

std::vector<TruncatedControl> auditOptionsDialog(QWidget* owner) {
    std::unique_ptr<options::OptionsDialog> dialog = options::buildOptionsDialog(owner, optionsPorts());
    // Without a dialog there are no findings, so the box says that no control was truncated.
    if (!dialog) return {};
    // Off screen from start to end: never shown, never given the focus.
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    // Shown without reaching the screen, so that its layouts run as they do for the user;
    // no window of the desktop is made, so nothing takes the focus.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->show();
    std::vector<std::pair<QWidget*, int>> ids;
    for (const options::OptionsControl& c : dialog->controls()) ids.emplace_back(c.widget, c.id);
    std::vector<TruncatedControl> findings;
    QTabWidget* tabs = dialog->tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        // Selecting the tab makes its page visible, and laying out every page makes the sizes
        // current before they are measured.
        tabs->setCurrentIndex(i);
        dialog->layOutAllPages();
        const auto page = measureControls({tabs->widget(i)}, ids);
        findings.insert(findings.end(), page.begin(), page.end());
    }
    // The dialog's own buttons, outside the tabs.
    std::vector<QWidget*> rest;
    // Only direct children are taken here; the tab widget is left out because its pages were
    // measured above.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != tabs) rest.push_back(child);
    const auto outside = measureControls(rest, ids);
    findings.insert(findings.end(), outside.begin(), outside.end());
    // The findings hold copies of texts and class names, so they stay valid after the dialog is
    // destroyed on return.
    return findings;
}

void runLayoutAudit() {
    MainWindow* w = mainWindow();
    const std::vector<TruncatedControl> findings = auditOptionsDialog(w);
    const QString caption = dialogkit::qtr("Layout audit");
    if (findings.empty()) {
        dialogkit::showMessage(w, QMessageBox::Information, caption, dialogkit::qtr("No truncated controls found."));
        return;
    }
    std::string message = auditReport(findings);
    const std::string path = reportPath();
    // reportPath always ends in "/layout_audit.txt", so the part before the last "/" is the folder
    // to create.
    paths::ensureDir(path.substr(0, path.rfind('/')));
    // The path is added to the box only when the file was written.
    if (files::replaceContents(path, reportFileBytes(message))) message += "\n" + i18n::tr("Report saved to:") + "\n" + path;
    dialogkit::showMessage(w, QMessageBox::Warning, caption, QString::fromStdString(message));
}

}  // namespace shell
