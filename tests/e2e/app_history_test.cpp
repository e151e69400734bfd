// Remembered positions, bookmarks and the song history, driven through the real window with
// keys: what a listener of long recordings and of radio does, checked by what is spoken, where
// playback is and what the database file holds.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "storage/database.h"
#include "support/http_test_server.h"
#include "support/media.h"
#include "video/mpv_library.h"
#include "video/mpv_player.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

namespace apptest {
namespace {

using Strings = std::vector<std::string>;

Strings lines(const QListWidget* list) {
    Strings out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

class AppHistory : public AppSession {
protected:
    // Open URL (Ctrl+U): the address is typed, Enter plays it.
    void openUrl(const std::string& url) {
        whenModalOpens([&](QWidget* dialog) {
            QWidget* edit = focusOf(dialog);
            ASSERT_TRUE(qobject_cast<QLineEdit*>(edit));
            for (const QChar ch : QString::fromStdString(url))
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent key(type, 0, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(edit, &key);
                }
            pressIn(edit, Qt::Key_Return);
        });
        press(Qt::Key_U, Qt::ControlModifier);
    }

    // The elapsed time as spoken by Ctrl+Shift+E.
    std::string speakElapsed() {
        const std::size_t mark = speechMark();
        press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        std::string said;
        waitUntil([&] {
            const auto all = spokenTexts();
            for (std::size_t i = mark; i < all.size(); ++i)
                if (all[i].find(':') != std::string::npos) said = all[i];
            return !said.empty();
        });
        return said;
    }
};

TEST_F(AppHistory, LongFileResumesWhereItWasLeftAlsoAfterARestart) {
    writeSettings("[Playback]\nRememberPosMinutes=1\n[Movement]\nSeek10s=1\nCurrentSeek=2\n");
    const std::string book = makeSine("book.flac", 440, 65);  // long enough for the 1-minute rule
    const std::string song = makeSine("song.flac", 660, 20);
    ASSERT_TRUE(start({book, song}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
    const double left = engine::currentPosition();
    ASSERT_GE(left, 30.0);
    press(Qt::Key_B);
    ASSERT_EQ(playlist::queue().currentIndex, 1);
    press(Qt::Key_C);  // paused near its start, Previous goes to the previous item
    press(Qt::Key_Z);
    ASSERT_EQ(playlist::queue().currentIndex, 0);
    EXPECT_TRUE(engine::isPlaying());
    const double resumed = engine::currentPosition();
    EXPECT_GE(resumed, left);
    EXPECT_LT(resumed, left + 2.0);
    EXPECT_EQ(speakElapsed().substr(0, 3), "0:3") << "resumed about half a minute in";

    // The position survives the program: it is saved at exit and read at the next start.
    press(Qt::Key_Right);
    const double atExit = engine::currentPosition();
    ASSERT_GE(atExit, 40.0);
    ASSERT_TRUE(restart({book}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    EXPECT_GE(engine::currentPosition(), atExit - 0.05);
    EXPECT_LT(engine::currentPosition(), atExit + 3.0);
    EXPECT_EQ(speakElapsed().substr(0, 3), "0:4");

    // The short item is not remembered: it starts from its beginning.
    ASSERT_TRUE(restart({song}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    EXPECT_LT(engine::currentPosition(), 3.0);
}

// A long video is remembered like a long audio file: its place is saved when another item
// opens and at exit, and the next open starts there.
TEST_F(AppHistory, ALongVideoResumesWhereItWasLeftAlsoAfterARestart) {
    if (!video::isLibmpvAvailable()) GTEST_SKIP() << "libmpv is not installed";
    writeSettings("[Playback]\nRememberPosMinutes=1\n[Video]\nVideoOutput=null\n");
    const std::string film = dir.file("film.mkv");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=70", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=70", "-c:v", "libx264", "-preset", "ultrafast",
                                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", film}));
    const std::string song = makeSine("song.flac", 660, 20);
    ASSERT_TRUE(start({film, song}));
    ASSERT_TRUE(waitUntil([] { return video::videoIsPlaying(); }));
    ASSERT_EQ(engine::engine().mode, engine::kModeVideo);
    press(Qt::Key_C);
    engine::seekTo(30.0);
    ASSERT_TRUE(waitUntil([] { return std::abs(video::videoPosition() - 30.0) < 0.2; })) << video::videoPosition();

    // Leaving it for the next item stores its place; coming back starts there.
    press(Qt::Key_B);
    ASSERT_TRUE(waitUntil([] { return playlist::queue().currentIndex == 1 && engine::isPlaying(); }));
    EXPECT_NEAR(db::LoadPosition(film), 30.0, 0.2);
    press(Qt::Key_Z);
    ASSERT_TRUE(waitUntil(
        [] { return playlist::queue().currentIndex == 0 && video::videoIsPlaying() && engine::currentPosition() > 0; }));
    EXPECT_GE(engine::currentPosition(), 29.8);
    EXPECT_LT(engine::currentPosition(), 35.0);

    // At exit too, and it survives the program.
    press(Qt::Key_C);
    engine::seekTo(50.0);
    ASSERT_TRUE(waitUntil([] { return std::abs(video::videoPosition() - 50.0) < 0.2; })) << video::videoPosition();
    ASSERT_TRUE(restart({film}));
    EXPECT_NEAR(db::LoadPosition(film), 50.0, 0.2);
    ASSERT_TRUE(waitUntil([] { return video::videoIsPlaying() && engine::currentPosition() > 0; }));
    EXPECT_GE(engine::currentPosition(), 49.8);
    EXPECT_LT(engine::currentPosition(), 55.0);
}

TEST_F(AppHistory, BookmarksAreAddedWithMAndUsedFromTheDialogByKeys) {
    writeSettings("[Movement]\nSeek10s=1\nCurrentSeek=2\n");
    const std::string lecture = makeSine("lecture.flac", 440, 40);
    const std::string other = makeSine("other.flac", 660, 20);
    ASSERT_TRUE(start({lecture, other}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_C);  // paused: the positions below stay where the keys put them

    press(Qt::Key_Right);
    std::size_t mark = speechMark();
    press(Qt::Key_M);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Bookmark added"));
    press(Qt::Key_Right);
    mark = speechMark();
    press(Qt::Key_M);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Bookmark added"));

    const std::vector<db::Bookmark> stored = db::ListBookmarks();  // newest first
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].path, lecture);
    EXPECT_NEAR(stored[0].position, 20.0, 0.5);
    EXPECT_NEAR(stored[1].position, 10.0, 0.5);
    const Strings labels = {stored[0].label, stored[1].label};
    EXPECT_EQ(labels[1].rfind("lecture.flac @ 0:1", 0), 0u) << labels[1];

    // From the other file: its own view is empty; "All bookmarks" lists both, newest first,
    // and Enter on the older one goes back into the lecture at that point.
    press(Qt::Key_B);
    ASSERT_EQ(playlist::queue().currentIndex, 1);
    Strings ownView, allView;
    bool comboKeepsFocus = false;
    whenModalOpens([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("bookmarkList");
        auto* view = dialog->findChild<QComboBox*>("bookmarkView");
        ASSERT_TRUE(list && view);
        ownView = lines(list);
        pressIn(list, Qt::Key_Tab, Qt::ShiftModifier);
        pressIn(view, Qt::Key_Down);
        allView = lines(list);
        comboKeepsFocus = dialog->focusWidget() == view;
        pressIn(list, Qt::Key_Down);
        pressIn(list, Qt::Key_Return);
    });
    press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(stillInModal());
    EXPECT_TRUE(ownView.empty());
    EXPECT_EQ(allView, labels);
    EXPECT_TRUE(comboKeepsFocus) << "the focus stays on the combo box after the view changes";
    EXPECT_EQ(playlist::queue().currentIndex, 0);
    EXPECT_NEAR(engine::currentPosition(), stored[1].position, 1.0);

    // Delete removes the selected (newest) bookmark, the selection stays on a line, Escape
    // closes without jumping.
    press(Qt::Key_C);
    const double before = engine::currentPosition();
    Strings afterDelete;
    int selected = -2;
    mark = speechMark();
    whenModalOpens([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("bookmarkList");
        ASSERT_TRUE(list);
        pressIn(focusOf(dialog), Qt::Key_Delete);
        afterDelete = lines(list);
        selected = list->currentRow();
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(stillInModal());
    EXPECT_EQ(afterDelete, Strings {labels[1]});
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Bookmark removed"));
    const std::vector<db::Bookmark> left = db::ListBookmarks();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, stored[1].id);
    EXPECT_NEAR(engine::currentPosition(), before, 0.2) << "Escape does not jump";
}

// Two radio stations, each announcing its title: the titles are spoken and kept, and
// Ctrl+Shift+H shows them, where Ctrl+C copies one and Clear empties the history after a
// question. (One station per title: the program reads the title current when it handles the
// change, and a local server sends a whole stream at once, faster than it plays.)
TEST_F(AppHistory, StreamTitlesAreKeptAndShownInTheSongHistory) {
    writeSettings("[Speech]\nTrackChange=1\n");
    const std::string mp3 = testsupport::readFile(makeSine("radio.mp3", 440, 6));
    const Strings titles = {"Artist One - First Song", "Artist Two - Second Song"};
    testsupport::HttpTestServer server([&](const std::string& path) {
        testsupport::HttpAnswer a;
        a.body = mp3;
        a.contentLength = false;
        a.icyMetaInt = 4096;
        a.titles = {path == "/two" ? titles[1] : titles[0]};
        a.extraHeaders = {"icy-name: Test Radio"};
        return a;
    });
    ASSERT_TRUE(start({}));

    for (const char* station : {"/one", "/two"}) {
        openUrl(server.url(station));
        EXPECT_TRUE(waitUntil([] { return engine::isPlaying(); }));
        const std::size_t kept = station[1] == 'o' ? 1 : 2;
        EXPECT_TRUE(waitUntil([&] { return db::ListSongHistory().size() == kept; })) << station;
    }
    for (const std::string& t : titles) EXPECT_TRUE(waitForSpeech(t)) << t;

    Strings shown, afterClear;
    std::string question;
    whenModalOpens([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("songList");
        ASSERT_TRUE(list);
        shown = lines(list);
        pressIn(list, Qt::Key_Down);
        pressIn(list, Qt::Key_C, Qt::ControlModifier);
        // Tab to Copy, Tab to Clear, Space presses it; the question is answered Yes.
        pressIn(focusOf(dialog), Qt::Key_Tab);
        pressIn(focusOf(dialog), Qt::Key_Tab);
        pressIn(focusOf(dialog), Qt::Key_Space);
        afterClear = lines(list);
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    whenModalOpens([&](QWidget* box) {
        if (auto* b = qobject_cast<QMessageBox*>(box)) question = b->text().toStdString();
        pressIn(box, Qt::Key_Y);
    });
    const std::size_t mark = speechMark();
    press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(stillInModal());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind(titles[1], 0), 0u) << "newest first: " << shown[0];
    EXPECT_EQ(shown[1].rfind(titles[0], 0), 0u) << shown[1];
    EXPECT_TRUE(waitForSpeechAfter(mark, "Song copied"));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), titles[0]);
    EXPECT_EQ(question, "Clear all song history?");
    EXPECT_TRUE(afterClear.empty());
    EXPECT_TRUE(db::ListSongHistory().empty());
}

// A station whose title carries control characters and a NUL: the listener hears the title
// as plain text, ended at the NUL, and the song history keeps that same text.
TEST_F(AppHistory, StreamTitleWithControlCharactersIsSpokenAndKeptAsPlainText) {
    writeSettings("[Speech]\nTrackChange=1\n");
    const std::string mp3 = testsupport::readFile(makeSine("radio.mp3", 440, 6));
    testsupport::HttpTestServer server([&](const std::string&) {
        testsupport::HttpAnswer a;
        a.body = mp3;
        a.contentLength = false;
        a.icyMetaInt = 4096;
        a.titles = {std::string("Night\r\nOwls - Blue\x1B[2K\tHour\x07\0 hidden", 36)};
        return a;
    });
    ASSERT_TRUE(start({}));
    openUrl(server.url("/radio"));
    ASSERT_TRUE(waitUntil([] { return !db::ListSongHistory().empty(); }));
    const std::string clean = "Night Owls - Blue[2K Hour";
    EXPECT_EQ(db::ListSongHistory()[0].title, clean);
    EXPECT_TRUE(waitForSpeech(clean));
}

}  // namespace
}  // namespace apptest
