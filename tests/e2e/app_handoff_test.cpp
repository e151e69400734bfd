// Files handed over by later launches while the running window is busy opening something.
#include "app_fixture.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "shell/lifecycle.h"
#include "shell/single_instance.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QTimer>

#include <atomic>
#include <unistd.h>

namespace apptest {
namespace {

// A stream is still connecting (the window waits in a local event loop) when a later launch
// hands a file over; the batch timer fires during that wait. The file must play once the
// stream has opened, and the open that was under way must not read the queue that the batch
// replaced.
TEST_F(AppFixture, FileHandedOverWhileAStreamConnectsPlaysAfterIt) {
    writeSettings("[Advanced]\nDisableBatchDelay=1\n");
    const std::string first = makeSine("first.wav", 440, 5);
    const std::string handed = makeSine("handed.wav", 880, 5);
    const std::string mp3 = testsupport::readFile(makeSine("stream.mp3", 660, 5));
    std::atomic<bool> answer {false};
    testsupport::HttpTestServer server([&](const std::string&) {
        while (!answer) ::usleep(5000);
        testsupport::HttpAnswer a;
        a.body = mp3;
        return a;
    });
    ASSERT_TRUE(start({}));

    playlist::queue().replaceItems({first, first, server.url("/stream.mp3")});
    QTimer::singleShot(0, [&] {
        shell::onHandoff(shell::kOpenFirst, handed);
        QTimer::singleShot(300, [&] { answer = true; });
    });
    player::playItem(2, true);

    ASSERT_TRUE(waitUntil([&] {
        const playlist::Playlist& q = playlist::queue();
        return q.items == playlist::Items {handed} && q.currentIndex == 0 && engine::isPlaying();
    })) << "the handed-over file replaces the queue and plays";
}

}  // namespace
}  // namespace apptest
