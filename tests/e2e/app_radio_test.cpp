// The Internet Radio dialog in the real program against a local directory server: a search
// found and played, a favorite kept across a restart, a silent server that ends as "No
// stations found" while the window keeps running, Escape during a search, and closing the
// window while the country list waits on a silent server.
#include "app_session.h"

#include "dialogkit/text.h"
#include "platform/owned_threads.h"
#include "playlist/playlist.h"
#include "radio/country_list.h"
#include "shell/busy_wait.h"
#include "storage/database.h"
#include "support/http_test_server.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cstdlib>

namespace apptest {
namespace {

using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

QStringList lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Each character goes as a press and a release that carry only its text, with no key code, so the
// edit inserts it as if it were typed.
void typeInto(QWidget* edit, const QString& text) {
    for (const QChar ch : text)
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &key);
        }
}

// serve() must come before start(): it sets the address the program reads for its radio directory.
class RadioAppTest : public AppSession {
protected:
    // The server answers the search for "test", the country list and the stream itself.
    void serve(bool silent) {
        // Read before the server exists; the handler serves this member for /one.wav at the time
        // each request arrives.
        audio = testsupport::readFile(makeSine("stream.wav", 660, 20));
        // The handler reads `server` itself for Station One's address; it runs only on a request,
        // which comes after the assignment has finished.
        server = std::make_unique<HttpTestServer>([this, silent](const std::string& path) {
            HttpAnswer a;
            if (silent) {
                // Every path, including the stream and the country list, gets the silent answer,
                // so whatever the dialog asks for keeps waiting.
                a.silent = true;
            } else if (path.rfind("/json/countries", 0) == 0) {
                a.contentType = "application/json";
                a.body = R"([{"name":"France","stationcount":10}])";
            } else if (path == "/json/stations/search?limit=100&hidebroken=true&name=test") {
                a.contentType = "application/json";
                // Station One plays back from this server and carries a country and a bitrate for
                // its label. Station Two has only a plain url at port 1 and is never played.
                a.body = R"([{"name":"Station One","url_resolved":")" + server->url("/one.wav") +
                         R"(","country":"France","bitrate":128},{"name":"Station Two","url":"http://127.0.0.1:1/two"}])";
            } else if (path == "/one.wav") {
                a.contentType = "audio/wav";
                a.body = audio;
            } else {
                a.status = 404;
                a.contentType = "text/html";
                a.body = "<html>404</html>";
            }
            return a;
        });
        ::setenv("VIREON_URL_RADIOBROWSER", server->url("").c_str(), 1);
    }

    // In the open dialog: the Search tab, "test" typed in the query, Enter.
    void searchFor(QWidget* dialog, const QString& query) {
        // Ctrl+Tab goes from the Favorites tab, where the dialog opens, to the Search tab at index
        // 1.
        auto* tabs = dialog->findChild<QTabWidget*>();
        auto* edit = dialog->findChild<QLineEdit*>("query");
        ASSERT_TRUE(tabs && edit);
        pressIn(focusOf(dialog), Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(tabs->currentIndex(), 1);
        edit->setFocus();
        typeInto(edit, query);
        pressIn(edit, Qt::Key_Return);
    }

    std::string audio;
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(RadioAppTest, SearchPlayAddToFavoritesAndFindItAfterARestart) {
    serve(false);
    ASSERT_TRUE(start({}));
    QStringList results, countries;
    bool resultsFocused = false;
    whenModalOpens([&](QWidget* dialog) {
        // Run inside press(Ctrl+R) while the dialog is modal; the assertions that follow the press
        // see what was collected here after the dialog closed.
        auto* favorites = dialog->findChild<QListWidget*>("favoritesList");
        auto* country = dialog->findChild<QComboBox*>("country");
        ASSERT_TRUE(favorites && country);
        EXPECT_EQ(dialog->focusWidget(), favorites);
        // The country list arrives from its thread while the dialog is open.
        waitUntil([&] { return country->count() == 2; }, 5.0);
        for (int i = 0; i < country->count(); ++i) countries << country->itemText(i);
        searchFor(dialog, "test");
        auto* list = dialog->findChild<QListWidget*>("resultsList");
        results = lines(list);
        resultsFocused = dialog->focusWidget() == list && list->currentRow() == 0;
        pressIn(list, Qt::Key_Return);  // plays Station One
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == dialogkit::qtr("Add to &Favorites")) b->click();
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    // Taken before the dialog opens, so what is said inside it counts.
    const std::size_t mark = speechMark();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(stillInModal());
    EXPECT_EQ(countries, QStringList({"(Any)", "France"}));
    EXPECT_EQ(results, QStringList({"Station One (France) [128k]", "Station Two"}));
    EXPECT_TRUE(resultsFocused);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Searching"));
    EXPECT_TRUE(waitForSpeechAfter(mark, "Found 2 stations"));
    EXPECT_TRUE(waitForSpeechAfter(mark, "Added to favorites"));
    // Playing from the dialog leaves one queue item, the station with its resolved address and its
    // name as title.
    ASSERT_EQ(playlist::queue().items.size(), 1u);
    EXPECT_EQ(playlist::queue().items[0].location, server->url("/one.wav"));
    EXPECT_EQ(playlist::queue().items[0].title, "Station One");
    EXPECT_TRUE(waitUntil([&] { return window->windowTitle().contains("Station One"); }))
        << window->windowTitle().toStdString();
    const long long before = outputBytes();
    // 44100 * 8 bytes is one second of stereo float output; a peak above 0.01 in it shows that
    // sound came through, not silence.
    EXPECT_TRUE(waitUntil([&] { return outputBytes() > before + 44100 * 8 && outputPeak(before, outputBytes()) > 0.01f; }));

    // Ctrl+D on the same stream: already a favorite.
    const std::size_t again = speechMark();
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(waitForSpeechAfter(again, "Stream already in favorites"));

    // The favorite is kept in the database, so the new run's Favorites list shows it without any
    // server.
    ASSERT_TRUE(restart({}));
    QStringList kept;
    whenModalOpens([&](QWidget* dialog) {
        kept = lines(dialog->findChild<QListWidget*>("favoritesList"));
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(kept, QStringList({"Station One"}));
}

TEST_F(RadioAppTest, SilentServerEndsAsNoStationsFoundWhileTheWindowRuns) {
    serve(true);
    ASSERT_TRUE(start({}));
    bool loopRanDuringTheWait = false;
    whenModalOpens([&](QWidget* dialog) {
        // The timer can only fire if the event loop runs while the search waits; at 1.5 s it
        // records whether the shell still reports waiting.
        QTimer::singleShot(1500, [&] { loopRanDuringTheWait = shell::waitingForWork(); });
        searchFor(dialog, "test");
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    const std::size_t mark = speechMark();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(loopRanDuringTheWait);
    // The longer limit leaves room for the request to give up on the silent server.
    EXPECT_TRUE(waitForSpeechAfter(mark, "No stations found", 30));
    EXPECT_FALSE(stillInModal());
}

TEST_F(RadioAppTest, EscapeEndsASearchAtOnce) {
    serve(true);
    ASSERT_TRUE(start({}));
    QStringList results;
    whenModalOpens([&](QWidget* dialog) {
        // Sent 1.5 s into the search while searchFor is still waiting, to the focused child if
        // there is one, as a key from the user would go.
        QTimer::singleShot(1500, [dialog] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog, &esc);
        });
        searchFor(dialog, "test");
        // Read after the search has ended, so an empty list shows that the Escape left no results
        // behind.
        results = lines(dialog->findChild<QListWidget*>("resultsList"));
        EXPECT_TRUE(dialog->isVisible());  // the Escape ended the search, not the dialog
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    const std::size_t mark = speechMark();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Cancelled"));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(timesSpoken("No stations found"), 0);
}

TEST_F(RadioAppTest, ClosingTheWindowWhileTheCountryListLoadsEndsPromptly) {
    serve(true);
    ASSERT_TRUE(start({}));
    const int threadsBefore = threads::running();
    bool asked = false;
    whenModalOpens([&](QWidget* dialog) {
        // The first request to reach the server is taken as the country list the dialog asked for
        // as it opened.
        asked = waitUntil([&] { return server->requests() > 0; });
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(asked) << "the dialog asked for the country list";
    EXPECT_TRUE(radio::countriesLoading());
    EXPECT_EQ(threads::running(), threadsBefore + 1) << "the download runs on an owned thread";
    const auto begun = std::chrono::steady_clock::now();
    // quit() has to cancel the pending download and join its thread, so the time taken and the
    // thread counts below show whether it did.
    quit();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    // The request itself would wait 20 s for the silent server; exit cancels it and joins its
    // thread instead of leaving it behind.
    EXPECT_LT(took.count(), 10.0);
    EXPECT_EQ(threads::running(), 0);
    EXPECT_EQ(threads::leftBehind(), 0);
}

TEST_F(RadioAppTest, FavoritesKeysSayWhatTheyDid) {
    ASSERT_TRUE(start({}));
    // Stored directly before the dialog opens; the list shows them in this order, Alpha first.
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) db::AddFavorite(name, std::string("http://127.0.0.1:9/") + name);
    QStringList afterDelete, afterEdit;
    int selectedAfterDelete = -1;
    QString copied;
    whenModalOpens([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("favoritesList");
        ASSERT_TRUE(list);
        // Ctrl+Down moves the current row down, giving Bravo, Alpha, Charlie; End then Delete
        // removes Charlie, and the selection moves to the new last row, index 1.
        pressIn(list, Qt::Key_Down, Qt::ControlModifier);  // Alpha below Bravo
        pressIn(list, Qt::Key_C, Qt::ControlModifier);     // Alpha's URL
        copied = QApplication::clipboard()->text();
        pressIn(list, Qt::Key_End);
        pressIn(list, Qt::Key_Delete);                     // Charlie, the last row
        afterDelete = lines(list);
        selectedAfterDelete = list->currentRow();
        // F2: a name of blanks only leaves the favorite as it was, and nothing is said.
        whenModalOpens([](QWidget* edit) {
            auto* name = edit->findChild<QLineEdit*>("stationName");
            ASSERT_TRUE(name);
            name->setText("   ");
            pressIn(name, Qt::Key_Return);
        });
        pressIn(list, Qt::Key_F2);
        afterEdit = lines(list);
        pressIn(focusOf(dialog), Qt::Key_Escape);
    });
    const std::size_t mark = speechMark();
    press(Qt::Key_R, Qt::ControlModifier);
    // Said one after the other, the three may reach the reader as one utterance.
    std::string said;
    // Rebuilt on each pass from the mark on, joining the texts with "|", and waits for the last of
    // the three messages.
    waitUntil([&] {
        said.clear();
        const auto all = spokenTexts();
        for (std::size_t i = mark; i < all.size(); ++i) said += all[i] + "|";
        return said.find("Station removed") != std::string::npos;
    });
    for (const char* text : {"Alpha moved below Bravo", "URL copied", "Station removed"})
        EXPECT_NE(said.find(text), std::string::npos) << text << " in " << said;
    EXPECT_EQ(copied, "http://127.0.0.1:9/Alpha");
    EXPECT_EQ(afterDelete, QStringList({"Bravo", "Alpha"}));
    EXPECT_EQ(selectedAfterDelete, 1);
    // The blank name changed nothing, so the list is the same as after the delete.
    EXPECT_EQ(afterEdit, afterDelete);
    EXPECT_EQ(timesSpoken("Station updated"), 0);

    // Ctrl+D while a local file plays.
    const std::string tone = makeSine("local.wav", 440, 5);
    ASSERT_TRUE(restart({tone}));
    const std::size_t again = speechMark();
    // A local file plays this time, so Ctrl+D has no stream to add.
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(waitForSpeechAfter(again, "Not a stream"));
}

}  // namespace
}  // namespace apptest
