// The current item through the keys: what the number keys say, the Tag window, moving by
// chapters, and the Playlist Manager editing the queue that plays.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "support/media.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace apptest {
namespace {

using Strings = std::vector<std::string>;

// ffmpeg options that write these seven tags into the generated file; the number keys read them
// back.
const Strings kTags = {"-metadata", "title=Song Title",    "-metadata", "artist=The Band",
                       "-metadata", "album=Record",        "-metadata", "date=2004",
                       "-metadata", "track=7",             "-metadata", "genre=Jazz",
                       "-metadata", "comment=Fine recording"};

class AppTracks : public AppSession {
protected:
    // Presses `key` and returns what it made the program say.
    std::string said(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The mark is taken before the press, so only announcements caused by it are read.
        const std::size_t mark = speechMark();
        press(key, mods);
        std::string text;
        // Polls until something is said after the mark and returns the first text; when nothing is
        // said before waitUntil gives up, the result is empty.
        waitUntil([&] {
            const auto all = spokenTexts();
            if (all.size() > mark) text = all[mark];
            return !text.empty();
        });
        return text;
    }

    // Presses Shift+`key`, reads the Tag window that opens and closes it with `closeKey`.
    struct TagWindow {
        // Caption of the dialog and the text of its focused plain-text editor, left empty when the
        // focused widget is not one.
        std::string caption, text;
        bool readOnly = false;
    };
    // The answer is registered before the press, because the dialog runs its own event loop inside
    // press() and the answer runs from within that loop; closeKey is sent to the focused widget,
    // and stillInModal() then confirms the dialog has closed.
    TagWindow tagWindow(int key, int closeKey = Qt::Key_Escape) {
        TagWindow shown;
        whenModalOpens([&](QWidget* dialog) {
            shown.caption = dialog->windowTitle().toStdString();
            if (auto* edit = qobject_cast<QPlainTextEdit*>(focusOf(dialog))) {
                shown.text = edit->toPlainText().toStdString();
                shown.readOnly = edit->isReadOnly();
            }
            pressIn(focusOf(dialog), closeKey);
        });
        press(key, Qt::ShiftModifier);
        EXPECT_FALSE(stillInModal());
        return shown;
    }

    std::string makeTagged(const std::string& name, double seconds) {
        const std::string path = dir.file(name);
        // A 44100 Hz stereo sine carrying kTags, so key 8 reports "44100 Hz, stereo".
        EXPECT_TRUE(testsupport::makeSine(path, 440, seconds, 44100, 2, kTags));
        return path;
    }
};

TEST_F(AppTracks, NumberKeysSpeakTheCurrentItemsTags) {
    // 75 seconds is spoken as "1 minutes, 15 seconds" by key 9.
    const std::string tagged = makeTagged("tagged.flac", 75);
    const std::string bare = makeSine("bare.wav", 440, 3);
    ASSERT_TRUE(start({tagged, bare}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    struct Case {
        int key;
        const char* text;
    };
    const Case taggedCases[] = {
        {Qt::Key_1, "The Band - Song Title"},
        {Qt::Key_2, "Artist: The Band"},
        {Qt::Key_3, "Album: Record"},
        {Qt::Key_4, "Year: 2004"},
        {Qt::Key_5, "Track: 7"},
        {Qt::Key_6, "Genre: Jazz"},
        {Qt::Key_7, "Comment: Fine recording"},
        {Qt::Key_9, "Duration: 1 minutes, 15 seconds"},
        {Qt::Key_0, "Filename: tagged.flac"},
    };
    // The key's name is printed with each failure so a mismatch shows which key it came from.
    for (const Case& c : taggedCases) EXPECT_EQ(said(c.key), c.text) << "key " << QKeySequence(c.key).toString().toStdString();
    // Only a substring is checked, since the rest of the format text depends on the codec.
    const std::string format = said(Qt::Key_8);
    EXPECT_NE(format.find("44100 Hz, stereo"), std::string::npos) << format;

    press(Qt::Key_B);
    ASSERT_EQ(playlist::queue().currentIndex, 1);
    // bare.wav has no tags, so every tag key says that field is missing.
    const Case bareCases[] = {
        {Qt::Key_1, "No title"},   {Qt::Key_2, "No artist"},     {Qt::Key_3, "No album"},
        {Qt::Key_4, "No year"},    {Qt::Key_5, "No track number"}, {Qt::Key_6, "No genre"},
        {Qt::Key_7, "No comment"}, {Qt::Key_9, "Duration: 3 seconds"}, {Qt::Key_0, "Filename: bare.wav"},
    };
    for (const Case& c : bareCases) EXPECT_EQ(said(c.key), c.text) << "key " << QKeySequence(c.key).toString().toStdString();
}

// Key 8 names the channels: one "mono", two "stereo", more "multi-channel".
TEST_F(AppTracks, FormatKeyNamesTheChannels) {
    // Four channels in both a WAV and a FLAC file checks that the container does not change the
    // word used.
    const std::pair<const char*, int> cases[] = {{"1.wav", 1}, {"2.wav", 2}, {"4.wav", 4}, {"4.flac", 4}, {"6.wav", 6}};
    Strings files;
    for (const auto& [name, channels] : cases) {
        files.push_back(dir.file(name));
        ASSERT_TRUE(testsupport::makeSine(files.back(), 440, 3, 44100, channels));
    }
    ASSERT_TRUE(start(files));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) press(Qt::Key_B);
        // Waits for both the index and playback, so key 8 describes the item just reached and not
        // the previous one.
        ASSERT_TRUE(waitUntil([&] { return playlist::queue().currentIndex == static_cast<int>(i) && engine::isPlaying(); }));
        const int channels = cases[i].second;
        const std::string word = channels == 1 ? ", mono" : channels == 2 ? ", stereo" : ", multi-channel";
        const std::string text = said(Qt::Key_8);
        // The comparison is of the text's ending; std::min keeps substr in range when the text is
        // shorter than the word, as happens when nothing was said.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), word.size())), word) << cases[i].first << ": " << text;
    }
}

TEST_F(AppTracks, ShiftNumberShowsTheFieldInTheTagWindow) {
    const std::string tagged = makeTagged("tagged.flac", 3);
    ASSERT_TRUE(start({tagged}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    // Shift with a digit arrives as the character a US layout puts there.
    struct Case {
        int key;
        const char* caption;
        const char* text;
        int closeKey;
    };
    // Shift+1, Shift+4, Shift+9 and Shift+0, which show the fields keys 1, 4, 9 and 0 speak; the
    // windows are closed with both Escape and Return.
    const Case cases[] = {
        {Qt::Key_Exclam, "Title", "The Band - Song Title", Qt::Key_Escape},
        {Qt::Key_Dollar, "Year", "2004", Qt::Key_Return},
        {Qt::Key_ParenLeft, "Duration", "0:03", Qt::Key_Escape},
        {Qt::Key_ParenRight, "Filename", "tagged.flac", Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const TagWindow shown = tagWindow(c.key, c.closeKey);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_TRUE(shown.readOnly);
    }
    // Showing and closing the Tag window does not stop playback.
    EXPECT_TRUE(engine::isPlaying());
}

// With nothing loaded the Tag window still opens, under the field's caption, with the text the
// reader gives for that case.
TEST_F(AppTracks, TagWindowOpensAlsoWhenNothingPlays) {
    ASSERT_TRUE(start({}));
    // Shift+1 and Shift+0 with an empty queue.
    for (const auto& [key, caption] : {std::pair {Qt::Key_Exclam, "Title"}, std::pair {Qt::Key_ParenRight, "Filename"}}) {
        const TagWindow shown = tagWindow(key);
        EXPECT_EQ(shown.caption, caption);
        EXPECT_EQ(shown.text, "Nothing playing") << caption;
    }
}

// Files with the same three chapters, each written the way its format carries them.
struct ChapterFile {
    const char* name;
    Strings options;
    bool muxerChapters;  // from an FFMETADATA file rather than Vorbis comments
};

// Lets googletest print a parameter by its file name.
void PrintTo(const ChapterFile& f, std::ostream* out) { *out << f.name; }

class AppChapters : public AppTracks, public ::testing::WithParamInterface<ChapterFile> {};

TEST_P(AppChapters, ChapterUnitMovesBetweenChaptersAndNamesThem) {
    const ChapterFile& f = GetParam();
    // Three chapters in milliseconds: 0 to 4 s, 4 to 8 s and 8 to 12 s, the length of the
    // generated sine.
    const std::string meta = dir.write("chapters.txt",
                                       ";FFMETADATA1\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Opening\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=8000\ntitle=Middle\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=12000\ntitle=Finale\n");
    const std::string book = dir.file(f.name);
    // Only the audio of the lavfi input is mapped; -map_chapters 1 takes the chapters from the
    // FFMETADATA input, and -1 drops them, so the FLAC file carries them only as the CHAPTERnnn
    // comments in its options.
    Strings args = {"-f", "lavfi", "-i", "sine=frequency=440:duration=12", "-i", meta, "-map", "0:a",
                    "-map_chapters", f.muxerChapters ? "1" : "-1"};
    args.insert(args.end(), f.options.begin(), f.options.end());
    args.push_back(book);
    ASSERT_TRUE(testsupport::ffmpeg(args));

    ASSERT_TRUE(start({book}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_C);  // paused: each position below is where the keys put it
    // Period moves the seek unit on to chapters, announced as "1 chapter".
    EXPECT_EQ(said(Qt::Key_Period), "1 chapter");

    struct Step {
        int key;
        const char* text;  // nullptr: says nothing
        double position;
    };
    // Right from the last chapter stays at 8 s and says nothing, and Left from the first chapter's
    // start says "Beginning".
    const Step steps[] = {
        {Qt::Key_Right, "Chapter 2: Middle", 4.0},
        {Qt::Key_Right, "Chapter 3: Finale", 8.0},
        {Qt::Key_Right, nullptr, 8.0},  // no chapter after the last
        {Qt::Key_Left, "Chapter 2: Middle", 4.0},
        {Qt::Key_Left, "Chapter 1: Opening", 0.0},
        {Qt::Key_Left, "Beginning", 0.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text ? s.text : "(nothing)");
        if (s.text) {
            EXPECT_EQ(said(s.key), s.text);
        } else {
            // A step that should say nothing is checked by flushing: the first text after the mark
            // must then be the flushed "Filename: " announcement, which rfind at position 0 tests
            // as a prefix.
            const std::size_t mark = speechMark();
            press(s.key);
            flushSpeech();
            EXPECT_EQ(spokenTexts().at(mark).rfind("Filename: ", 0), 0u) << "nothing before the flush";
        }
        EXPECT_NEAR(engine::currentPosition(), s.position, 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AppChapters,
                         ::testing::Values(ChapterFile {"book.flac",
                                                        {"-metadata", "CHAPTER001=00:00:00.000", "-metadata",
                                                         "CHAPTER001NAME=Opening", "-metadata",
                                                         "CHAPTER002=00:00:04.000", "-metadata",
                                                         "CHAPTER002NAME=Middle", "-metadata",
                                                         "CHAPTER003=00:00:08.000", "-metadata",
                                                         "CHAPTER003NAME=Finale", "-c:a", "flac"},
                                                        false},
                                           ChapterFile {"book.m4b", {"-c:a", "aac", "-f", "mp4"}, true},
                                           ChapterFile {"book.mka", {"-c:a", "flac"}, true}),
                         [](const ::testing::TestParamInfo<ChapterFile>& info) {
                             // Test names come from the extension: flac, m4b and mka.
                             const std::string name = info.param.name;
                             return name.substr(name.find('.') + 1);
                         });

TEST_F(AppTracks, PlaylistManagerFollowsPlaybackAndEditsTheQueueThatPlays) {
    // The first item lasts one second, so it ends while the Playlist Manager is open.
    const std::string first = makeSine("first.flac", 440, 1);
    const std::string second = makeSine("second.flac", 550, 20);
    const std::string third = copyAs(second, "third.flac");
    const std::string fourth = copyAs(second, "fourth.flac");
    ASSERT_TRUE(start({first, second, third, fourth}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    // Filled in from inside the dialog's answer and checked after it closes; an ASSERT inside the
    // lambda only leaves the lambda.
    Strings shown;
    bool followed = false;
    Strings afterMove, afterDelete;
    int playingAfterMove = -1;
    std::size_t mark = speechMark();
    whenModalOpens([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("playlistList");
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
        // The first item ends while the dialog is open: the caret follows to the second.
        followed = waitUntil([&] { return playlist::queue().currentIndex == 1 && list->currentRow() == 1; });
        // Alt+Up moves the row with the caret, second.flac at row 1, to the top, and the current
        // index follows it to 0.
        pressIn(list, Qt::Key_Up, Qt::AltModifier);
        afterMove = playlist::locations(playlist::queue().items);
        playingAfterMove = playlist::queue().currentIndex;
        // From row 0, two Down presses reach row 2, which is third.flac after the move.
        pressIn(list, Qt::Key_Down);
        pressIn(list, Qt::Key_Down);  // third.flac
        pressIn(list, Qt::Key_Delete);
        afterDelete = playlist::locations(playlist::queue().items);
        // Return plays the entry at the caret and closes the dialog.
        pressIn(list, Qt::Key_Return);  // the caret is on fourth.flac now
    });
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(stillInModal());

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[3].find("fourth.flac"), std::string::npos) << shown[3];
    EXPECT_TRUE(followed);
    EXPECT_EQ(afterMove, (Strings {second, first, third, fourth}));
    EXPECT_EQ(playingAfterMove, 0) << "the playing item keeps its place as current";
    EXPECT_EQ(afterDelete, (Strings {second, first, fourth}));
    EXPECT_TRUE(waitForSpeechAfter(mark, "1 removed"));
    // fourth.flac is at index 2 of the three entries left after the delete.
    EXPECT_EQ(playlist::queue().currentIndex, 2);
    EXPECT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    EXPECT_EQ(said(Qt::Key_0), "Filename: fourth.flac");

    // Navigation walks the edited queue.
    press(Qt::Key_C);
    press(Qt::Key_Z);
    EXPECT_EQ(playlist::queue().currentIndex, 1);
    EXPECT_EQ(said(Qt::Key_0), "Filename: first.flac");
}

}  // namespace
}  // namespace apptest
