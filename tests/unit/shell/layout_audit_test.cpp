/*
 * Tests the layout audit, which finds controls whose text needs more width than they have.
 * displayText removes mnemonic ampersands, auditReport and reportFileBytes turn findings into the
 * report file's bytes, measureControls walks live Qt widgets and compares needed with available
 * width, and auditOptionsDialog runs the check on the options dialog. All widget tests share one
 * Qt application set up as a global gtest environment.
 */
#include "shell/layout_audit.h"

#include "platform/paths.h"
#include "platform/localization.h"
#include "storage/settings.h"
#include "support/qt_application.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using shell::TruncatedControl;

// Registered during static initialisation so the Qt application exists before any test builds a
// widget; gtest takes ownership of the environment.
[[maybe_unused]] auto* const qtApp = ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("layout_audit_test"));

TEST(LayoutAudit, DisplayTextDropsMnemonics) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Open", "Open"}, {"Save && Quit", "Save & Quit"}, {"A&&&B", "A&B"}, {"End&", "End&"},
        {"&&", "&"},       {"", ""},                         {"No mnemonic", "No mnemonic"}, {"&É&té", "Été"},
    };
    // A single & is dropped, && shows as one &, and a lone trailing & stays; so "A&&&B" becomes
    // "A&B" and "&É&té" becomes "Été".
    for (const auto& [text, shown] : cases) EXPECT_EQ(shell::displayText(text), shown) << text;
}

TEST(LayoutAudit, ReportLinesAndFile) {
    i18n::setLanguage("en");
    const std::string longText(75, 'x');
    // The report keeps the raw text with its ampersands but cuts long text: the 75-character text
    // shows as its first 57 characters and three dots.
    const std::string report = shell::auditReport({{1007, "&Repeat && loop", "QCheckBox", 130, 127},
                                                   {-1, longText, "QLabel", 500, 300}});
    EXPECT_EQ(report, "Truncated controls:\n\n"
                      "  [1007] QCheckBox \u2014 \"&Repeat && loop\" (needs 130 px, has 127 px)\n"
                      "  [-1] QLabel \u2014 \"" + std::string(57, 'x') + "...\" (needs 500 px, has 300 px)\n");
    // The report file gets a UTF-8 byte order mark and CRLF line ends.
    EXPECT_EQ(shell::reportFileBytes("a\nb\n"), "\xEF\xBB\xBF" "a\r\nb\r\n");
}

// A small dialog: a check box 3 px narrower than its text needs, one wide enough, a label whose
// parent cuts it, and a word-wrapped label (which wraps rather than being cut).
TEST(LayoutAudit, ACheckBoxThreePixelsTooNarrowIsReported) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* narrow = new QCheckBox("Register all supported &file types", &dialog);
    auto* wide = new QCheckBox("&Fits", &dialog);
    auto* holder = new QWidget(&dialog);
    holder->setFixedWidth(40);
    auto* clipped = new QLabel("A label wider than its holder", holder);
    clipped->adjustSize();
    auto* wrapped = new QLabel(QString(200, 'w'), &dialog);
    wrapped->setWordWrap(true);
    layout->addWidget(narrow);
    layout->addWidget(wide);
    layout->addWidget(holder);
    layout->addWidget(wrapped);
    narrow->ensurePolished();
    // Fixing the width 3 px below the polished size hint makes needed minus available exactly 3;
    // polishing first makes the hint reflect the style.
    narrow->setFixedWidth(narrow->sizeHint().width() - 3);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.layout()->activate();

    // Only the two check boxes have ids; the clipped label is found without one and reported as
    // -1, while the word-wrapped label is not reported at all.
    const auto found = shell::measureControls({&dialog}, {{narrow, 1042}, {wide, 1043}});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].controlId, 1042);
    EXPECT_EQ(found[0].className, "QCheckBox");
    EXPECT_EQ(found[0].text, "Register all supported &file types");
    EXPECT_EQ(found[0].neededPx - found[0].availablePx, 3);
    EXPECT_EQ(found[1].controlId, -1);
    EXPECT_EQ(found[1].className, "QLabel");
    EXPECT_EQ(found[1].availablePx, 40);
}

TEST(LayoutAudit, TheOptionsDialogInEnglishHasNoTruncatedControl) {
    // The portable folder sends settings and the report into a temporary folder;
    // paths::resetForTests is called after each change of the variable so the new folder takes
    // effect.
    testsupport::TempDir dir;
    ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
    paths::resetForTests();
    storage::loadSettings();
    i18n::setLanguage("en");
    const auto found = shell::auditOptionsDialog(nullptr);
    EXPECT_TRUE(found.empty()) << shell::auditReport(found);
    EXPECT_EQ(shell::reportPath(), dir.path() + "/layout_audit.txt");
    ::unsetenv("VIREON_PORTABLE_DIR");
    paths::resetForTests();
}

}  // namespace
