// The Playlist Manager driven by key events on the offscreen platform: the queue it edits and
// what it says are checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include <cstdlib>
#include <memory>

#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "playlist/playlist_file.h"
#include "playlist/ui/playlist_manager_dialog.h"
#include "support/qt_application.h"
#include "support/speech_log.h"
#include "support/temp_dir.h"

using namespace playlist;

namespace {

// Registers one QApplication environment for the whole test binary. The pointer exists only so
// that registration runs during static initialization, and gtest owns the object.
[[maybe_unused]] ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("playlist_tests"));

// Every test starts with the queue a to e, with c.mp3 (index 2) playing, English texts, and speech
// written to a log inside dir_.
class PlaylistManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is set first so that the English strings the tests expect, such as
        // "Playlist Manager", can match.
        i18n::setLanguage("en");
        ::setenv("VIREON_SPEECH", ("log:" + speechLog_.file()).c_str(), 1);
        // Speech starts only after the setting points at the log file that spoken() reads.
        // TearDown stops it and then resets the setting to "none".
        speech::startSpeech();
        for (const char* name : {"a", "b", "c", "d", "e"}) queue_.items.push_back(std::string("/m/") + name + ".mp3");
        queue_.currentIndex = 2;
    }
    void TearDown() override {
        speech::shutdownSpeech();
        ::setenv("VIREON_SPEECH", "none", 1);
    }

    // The options' callbacks write into the fixture: playItem records indexes in played_,
    // clipboardMedia returns clipboard_, and askSavePath returns savePath_. The tests clear
    // savePath_ to act as Cancel. follow sets whether the caret tracks playback.
    std::unique_ptr<PlaylistManagerDialog> open(bool follow = true) {
        PlaylistManagerOptions options;
        options.playItem = [this](int index) { played_.push_back(index); };
        options.clipboardMedia = [this] { return clipboard_; };
        options.askSavePath = [this](QWidget*) { return savePath_; };
        options.followPlayback = follow;
        auto dialog = std::make_unique<PlaylistManagerDialog>(queue_, options);
        dialog->show();
        // Pending events are processed so that showing and focus have settled before the tests
        // inspect rows and the focus widget.
        QApplication::processEvents();
        return dialog;
    }

    // One key stroke to the list, shortcut check included, as the window system delivers it.
    static void press(PlaylistManagerDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        testsupport::sendKeyStroke(dialog.list(), key, modifiers);
    }

    // Returns the row texts, which are numbered from 1, such as "3. c.mp3".
    static std::vector<std::string> lines(const PlaylistManagerDialog& dialog) {
        std::vector<std::string> out;
        for (int i = 0; i < dialog.list()->count(); ++i) out.push_back(dialog.list()->item(i)->text().toStdString());
        return out;
    }

    static std::vector<int> selected(const PlaylistManagerDialog& dialog) {
        std::vector<int> rows;
        for (int i = 0; i < dialog.list()->count(); ++i) {
            if (dialog.list()->item(i)->isSelected()) rows.push_back(i);
        }
        return rows;
    }

    // What was said since the last call, one utterance a line, interruption marked "!".
    std::vector<std::string> spoken() {
        // Speech is drained first so that queued utterances reach the log. takeNew returns only
        // what was logged since the previous call, so an empty result means silence since then.
        speech::drainSpeech();
        std::vector<std::string> out;
        for (const testsupport::Utterance& u : speechLog_.takeNew()) out.push_back((u.interrupt ? "!" : "") + u.text);
        return out;
    }

    testsupport::TempDir dir_;
    // Members are built in declaration order, so dir_ exists before the log reader takes a file
    // inside it.
    testsupport::SpeechLogReader speechLog_{dir_.file("speech.log")};
    Playlist queue_;
    std::vector<int> played_;
    Items clipboard_;
    std::string savePath_;
};

}  // namespace

// The dialog must open with the caret and the only selection on the playing row. Focus goes to the
// list, which needs an accessible name and description and a label whose buddy it is.
TEST_F(PlaylistManagerTest, OpensOnThePlayingLineWithNamedControls) {
    auto dialog = open();
    EXPECT_EQ(lines(*dialog), (std::vector<std::string>{"1. a.mp3", "2. b.mp3", "3. c.mp3", "4. d.mp3", "5. e.mp3"}));
    EXPECT_EQ(dialog->list()->currentRow(), 2);
    EXPECT_EQ(selected(*dialog), std::vector<int>{2});
    EXPECT_EQ(QApplication::focusWidget(), dialog->list());
    EXPECT_EQ(dialog->list()->accessibleName(), "Playlist:");
    EXPECT_FALSE(dialog->list()->accessibleDescription().isEmpty());
    bool labelled = false;
    // Any label whose buddy is the list counts.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labelled |= label->buddy() == dialog->list();
    EXPECT_TRUE(labelled);
    EXPECT_EQ(dialog->windowTitle(), "Playlist Manager");
}

// The steps run on one dialog, so each step starts from the queue the previous step left.
TEST_F(PlaylistManagerTest, KeysReorderRemoveInsertAndPlay) {
    auto dialog = open();
    // Alt+Down moves the playing line; the current index follows its item.
    press(*dialog, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(queue_.items[3], "/m/c.mp3");
    // The queue is now a, b, d, c, e. c.mp3 moved from index 2 to 3, and currentIndex moved with
    // it.
    EXPECT_EQ(queue_.currentIndex, 3);
    EXPECT_EQ(dialog->list()->currentRow(), 3);
    EXPECT_EQ(lines(*dialog)[3], "4. c.mp3");

    // Two lines selected, Alt+Up moves both and keeps both selected.
    dialog->list()->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    dialog->list()->item(2)->setSelected(true);
    press(*dialog, Qt::Key_Up, Qt::AltModifier);
    // Rows 1 and 2 (b and d) move up together. c.mp3 stays at 3, so currentIndex is unchanged.
    EXPECT_EQ(queue_.items, (Items{"/m/b.mp3", "/m/d.mp3", "/m/a.mp3", "/m/c.mp3", "/m/e.mp3"}));
    EXPECT_EQ(selected(*dialog), (std::vector<int>{0, 1}));
    EXPECT_EQ(dialog->list()->currentRow(), 0);
    // At the top nothing moves.
    press(*dialog, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(queue_.items[0], "/m/b.mp3");
    // Neither the moves nor the refused move spoke anything.
    EXPECT_TRUE(spoken().empty());

    // Delete removes the selection; the caret stays at the first removed line.
    press(*dialog, Qt::Key_Delete);
    EXPECT_EQ(queue_.items, (Items{"/m/a.mp3", "/m/c.mp3", "/m/e.mp3"}));
    // Removing b and d leaves a, c, e. c.mp3 drops from index 3 to 1.
    EXPECT_EQ(queue_.currentIndex, 1);
    EXPECT_EQ(dialog->list()->currentRow(), 0);
    EXPECT_EQ(lines(*dialog), (std::vector<std::string>{"1. a.mp3", "2. c.mp3", "3. e.mp3"}));
    EXPECT_EQ(spoken(), std::vector<std::string>{"!2 removed"});

    // Ctrl+V inserts after the caret line and selects the first inserted line.
    clipboard_ = {"/n/x.mp3", "https://radio/y"};
    press(*dialog, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(queue_.items, (Items{"/m/a.mp3", "/n/x.mp3", "https://radio/y", "/m/c.mp3", "/m/e.mp3"}));
    // The items go in at index 1, after caret row 0, which pushes c.mp3 from 1 to 3.
    EXPECT_EQ(queue_.currentIndex, 3);
    EXPECT_EQ(dialog->list()->currentRow(), 1);
    EXPECT_EQ(spoken(), std::vector<std::string>{"!2 files pasted"});
    clipboard_.clear();
    press(*dialog, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(queue_.count(), 5);
    EXPECT_TRUE(spoken().empty());

    // Deleting the last line puts the caret on the new last line.
    dialog->list()->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
    press(*dialog, Qt::Key_Delete);
    EXPECT_EQ(dialog->list()->currentRow(), 3);
    EXPECT_EQ(spoken(), std::vector<std::string>{"!1 removed"});

    // Ctrl+A then Enter plays the caret line and closes.
    press(*dialog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(*dialog).size(), 4u);
    press(*dialog, Qt::Key_Return);
    // After Ctrl+A the caret is still on row 3, so Return plays index 3 even though all four rows
    // are selected.
    EXPECT_EQ(played_, std::vector<int>{3});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

// notifyPlaylistDialog only queues the update. The caret moves at the next event processing, and
// with no dialog open the call has no effect.
TEST_F(PlaylistManagerTest, FollowsPlaybackWhenAsked) {
    auto dialog = open();
    queue_.currentIndex = 4;
    notifyPlaylistDialog();
    EXPECT_EQ(dialog->list()->currentRow(), 2);  // handled after the caller returns
    QApplication::processEvents();
    EXPECT_EQ(dialog->list()->currentRow(), 4);
    dialog.reset();
    notifyPlaylistDialog();  // no dialog: nothing happens
    QApplication::processEvents();

    auto still = open(false);
    queue_.currentIndex = 0;
    still->currentItemChanged();
    // The second dialog opened on row 4, the playing index at that time. With follow false,
    // currentItemChanged leaves the caret there even though index 0 is now playing.
    EXPECT_EQ(still->list()->currentRow(), 4);
}

TEST_F(PlaylistManagerTest, SaveWritesM3uAndEscapeCloses) {
    auto dialog = open();
    savePath_ = dir_.file("saved.txt");
    // The click slot is invoked on the child named "saveButton", just as a button press would.
    QMetaObject::invokeMethod(dialog->findChild<QObject*>("saveButton"), "click");
    // Whatever the extension typed, the content is M3U.
    EXPECT_EQ(testsupport::readFile(savePath_).substr(0, 12), "\xEF\xBB\xBF#EXTM3U\r\n");
    // The saved bytes are copied to an .m3u file and read back, and must give the queue's items.
    EXPECT_EQ(loadPlaylistFile(dir_.write("copy.m3u", testsupport::readFile(savePath_))), queue_.items);
    EXPECT_EQ(spoken(), std::vector<std::string>{"!Playlist saved"});

    savePath_.clear();  // Cancel in the save dialog
    QMetaObject::invokeMethod(dialog->findChild<QObject*>("saveButton"), "click");
    EXPECT_TRUE(spoken().empty());

    dialog->list()->setFocus();
    press(*dialog, Qt::Key_Escape);
    // Escape rejects the dialog and plays nothing.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(played_.empty());
}

// With an empty queue, Return, Delete and Alt+Down must neither close the dialog, play anything
// nor speak.
TEST_F(PlaylistManagerTest, KeysThatCannotActDoNothing) {
    queue_.clear();
    auto dialog = open();
    press(*dialog, Qt::Key_Return);
    press(*dialog, Qt::Key_Delete);
    press(*dialog, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(played_.empty());
    EXPECT_TRUE(spoken().empty());
}
