#include "audio/audio.h"
#include "platform/logger.h"
#include "signal_analysis.h"
#include "support/http_test_server.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "sync_waiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace audiotest;
using testsupport::HttpAnswer;
using testsupport::HttpTestServer;
using testsupport::TempDir;

namespace {

class UrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(audio::init(0, 44100));
        audio::setConfig(audio::Config::kNetTimeoutMs, 2000);
        audio::setConfig(audio::Config::kNetBufferMs, 1000);
        ASSERT_TRUE(testsupport::makeSine(mp3Path, 440, 3.0, 44100, 2, {"-b:a", "128k"}));
        mp3 = testsupport::readFile(mp3Path);
    }
    void TearDown() override {
        audio::free();
        audio::setConfig(audio::Config::kNetTimeoutMs, 30000);
        audio::setConfig(audio::Config::kNetBufferMs, 10000);
    }

    // Pulls a network stream until it ends; 0 ("nothing yet") answers are waited out.
    std::vector<float> pullToEnd(audio::Handle h) {
        std::vector<float> all, block(4096 * 2);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            const int n = audio::channelGetData(h, block.data(), 4096);
            if (n < 0) break;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            all.insert(all.end(), block.begin(), block.begin() + n * 2);
        }
        return all;
    }

    // Every request answered with `body`, its length given: a file download, from a server
    // that sends parts of files or not, and that stops sending after `stallAfter` bytes.
    static HttpTestServer::Handler serving(std::string body, bool ranges = true,
                                           std::size_t stallAfter = std::string::npos) {
        return [body = std::move(body), ranges, stallAfter](const std::string&) {
            HttpAnswer a;
            a.body = body;
            a.byteRanges = ranges;
            a.stallAfter = stallAfter;
            return a;
        };
    }
    HttpTestServer::Handler wholeFile() const { return serving(mp3); }

    static bool hasEntry(const audio::TagBlock& b, const std::string& e) {
        return std::find(b.entries.begin(), b.entries.end(), e) != b.entries.end();
    }

    TempDir dir;
    std::string mp3Path = dir.file("radio.mp3");
    std::string mp3;
};

TEST_F(UrlTest, FailuresGiveTheirErrorCode) {
    audio::setConfig(audio::Config::kNetTimeoutMs, 500);
    HttpTestServer server([](const std::string& path) {
        HttpAnswer a;
        if (path == "/missing") a.status = 404, a.body = "not here";
        if (path == "/silent") a.silent = true;
        if (path == "/text") a.contentType = "text/plain", a.body = std::string(5000, 'x');
        return a;
    });
    struct Case {
        std::string url;
        int error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/x.mp3", audio::kErrFileOpen},
        {server.url("/missing"), audio::kErrDenied},
        {server.url("/silent"), audio::kErrTimeout},
        {server.url("/text"), audio::kErrFileForm},
        {"ftp://127.0.0.1/x.mp3", audio::kErrProtocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(audio::streamCreateUrl(c.url, audio::kDecode | audio::kStatusTags), 0u);
        EXPECT_EQ(audio::lastError(), c.error);
    }
}

// FFmpeg logs a failed request with the server's reason phrase; bare CRs in it once made a
// forged "[EXIT]" entry in the log. Every entry stays one line.
TEST_F(UrlTest, ReasonPhraseWithCarriageReturnsIsOneLogLine) {
    const std::string forged = "[2026-01-01 00:00:00] [EXIT] Vireon logger stopped";
    HttpTestServer server([&](const std::string&) {
        HttpAnswer a;
        a.status = 503;
        a.reason = "Busy\r" + forged + "\r\x1B[2KGone";
        return a;
    });
    const std::string log = dir.file("vireon.log");
    logger::startAt(log);
    EXPECT_EQ(audio::streamCreateUrl(server.url("/radio"), audio::kDecode | audio::kStatusTags), 0u);
    logger::stop();

    const std::string text = testsupport::readFile(log);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    int reasonLines = 0, exitLines = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n\x1B"), std::string::npos) << line;
        if (line.find("503 Busy\\r" + forged + "\\r\\x1B[2KGone") != std::string::npos) ++reasonLines;
        if (line.compare(22, 7, "[EXIT] ") == 0) ++exitLines;  // after "[YYYY-MM-DD hh:mm:ss] "
    }
    EXPECT_EQ(reasonLines, 1) << text;
    EXPECT_EQ(exitLines, 1) << text;
}

TEST_F(UrlTest, IcyStreamReportsTitlesAndEndsWhenTheServerCloses) {
    HttpTestServer server([&](const std::string&) {
        HttpAnswer a;
        a.body = mp3;
        a.contentLength = false;
        a.icyMetaInt = 4096;
        a.titles = {"First Artist - First Song", "Second Song"};
        a.extraHeaders = {"icy-name: Test Radio", "icy-genre: Testing"};
        return a;
    });
    const audio::Handle h = audio::streamCreateUrl(server.url("/live"), audio::kDecode | audio::kStatusTags);
    ASSERT_NE(h, 0u) << audio::lastError();
    SyncWaiter meta;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncMeta, meta.proc()), 0u);
    EXPECT_EQ(audio::channelGetLength(h), -1);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(h, info));
    EXPECT_EQ(info.type, audio::ChannelType::kUrl);
    EXPECT_EQ(info.codec, "mp3");
    const audio::TagBlock icy = audio::channelGetTags(h, audio::TagType::kIcy);
    EXPECT_TRUE(hasEntry(icy, "icy-name: Test Radio"));
    EXPECT_TRUE(hasEntry(icy, "icy-genre: Testing"));
    EXPECT_TRUE(hasEntry(audio::channelGetTags(h, audio::TagType::kHttp), "Content-Type: audio/mpeg"));
    EXPECT_EQ(audio::channelGetTags(h, audio::TagType::kMeta).raw, "StreamTitle='First Artist - First Song';");

    const std::vector<float> pcm = pullToEnd(h);
    EXPECT_NEAR(pcm.size() / 2.0, 3 * 44100.0, 2000.0);
    EXPECT_NEAR(frequencyOf(pcm, 2, 44100), 440.0, 1.0);
    ASSERT_TRUE(meta.wait());
    EXPECT_EQ(meta.count(), 1);
    EXPECT_EQ(audio::channelGetTags(h, audio::TagType::kMeta).raw, "StreamTitle='Second Song';");
    EXPECT_FALSE(audio::channelSetPosition(h, 0, audio::kPosFlush));
    EXPECT_EQ(audio::lastError(), audio::kErrNotAvail);
}

TEST_F(UrlTest, WholeFileDownloadIsSeekableAndReportsItsEnd) {
    HttpTestServer server(wholeFile());
    const audio::Handle h = audio::streamCreateUrl(server.url("/file.mp3"), audio::kDecode);
    ASSERT_NE(h, 0u) << audio::lastError();
    SyncWaiter done;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncDownload | audio::kSyncOnce, done.proc()), 0u);
    EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetLength(h)), 3.0, 0.1);
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 2.0), audio::kPosFlush));
    const std::vector<float> rest = pullToEnd(h);
    EXPECT_NEAR(rest.size() / 2.0, 1.0 * 44100, 2000.0);
    EXPECT_NEAR(frequencyOf(rest, 2, 44100), 440.0, 1.0);
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.count(), 1);
}

// A server that cannot send parts of a file: the whole file is kept as it arrives, and seeking
// works within what has arrived. Once it has all arrived, the download is reported and any
// place can be reached; before that, a place beyond what has arrived is refused as an
// unavailable position and the stream goes on where it was.
TEST_F(UrlTest, FileFromAServerWithoutRangesIsSoughtWithinWhatArrived) {
    HttpTestServer whole(serving(mp3, false));
    const audio::Handle h = audio::streamCreateUrl(whole.url("/file.mp3"), audio::kDecode);
    ASSERT_NE(h, 0u) << audio::lastError();
    SyncWaiter done;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncDownload | audio::kSyncOnce, done.proc()), 0u);
    ASSERT_TRUE(done.wait());
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, 2.0), audio::kPosFlush))
        << audio::lastError();
    const std::vector<float> rest = pullToEnd(h);
    EXPECT_NEAR(rest.size() / 2.0, 1.0 * 44100, 2000.0);
    EXPECT_NEAR(frequencyOf(rest, 2, 44100), 440.0, 1.0);
    EXPECT_EQ(whole.requests(), 1) << "the file is downloaded once";

    HttpTestServer stalled(serving(mp3, false, mp3.size() / 2));
    const audio::Handle half = audio::streamCreateUrl(stalled.url("/half.mp3"), audio::kDecode);
    ASSERT_NE(half, 0u) << audio::lastError();
    EXPECT_FALSE(audio::channelSetPosition(half, audio::channelSeconds2Bytes(half, 2.8), audio::kPosFlush));
    EXPECT_EQ(audio::lastError(), audio::kErrPosition);
    ASSERT_TRUE(audio::channelSetPosition(half, audio::channelSeconds2Bytes(half, 0.5), audio::kPosFlush))
        << audio::lastError();
    std::vector<float> block(4096 * 2);
    int got = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got == 0 && std::chrono::steady_clock::now() < limit) {
        got = audio::channelGetData(half, block.data(), 4096);
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(got, 0) << "what arrived plays from the place sought";
    EXPECT_NEAR(audio::channelBytes2Seconds(half, audio::channelGetPosition(half)), 0.5 + got / 44100.0, 0.05);
}

// The ID3v2 tag at the start of an MP3 is read from a stream as from a file, whether the server
// sends parts of files or not.
TEST_F(UrlTest, Id3v2TagOfAFileIsRead) {
    const std::string tagged = dir.file("tagged.mp3");
    ASSERT_TRUE(testsupport::makeSine(tagged, 440, 2.0, 44100, 2,
                                      {"-id3v2_version", "3", "-metadata", "title=Song Title", "-metadata",
                                       "artist=The Band"}));
    const std::string body = testsupport::readFile(tagged);
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "with byte ranges" : "without byte ranges");
        HttpTestServer server(serving(body, ranges));
        const audio::Handle h = audio::streamCreateUrl(server.url("/tagged.mp3"), audio::kDecode);
        ASSERT_NE(h, 0u) << audio::lastError();
        const audio::TagBlock id3 = audio::channelGetTags(h, audio::TagType::kId3v2);
        ASSERT_TRUE(id3.present);
        EXPECT_EQ(id3.raw.compare(0, 3, "ID3"), 0);
        EXPECT_NE(id3.raw.find("Song Title"), std::string::npos);
        EXPECT_NE(id3.raw.find("The Band"), std::string::npos);
        EXPECT_NEAR(frequencyOf(pullToEnd(h), 2, 44100), 440.0, 1.0) << "the audio still starts at its start";
        EXPECT_TRUE(audio::streamFree(h));
    }
}

// A connection attempt to a server that never answers stops as soon as it is cancelled, long
// before its time-out, and leaves nothing behind.
TEST_F(UrlTest, CancelledConnectionStopsAtOnce) {
    audio::setConfig(audio::Config::kNetTimeoutMs, 60000);
    HttpTestServer server([](const std::string&) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    std::atomic<bool> cancel {false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    audio::UrlConnection connection = audio::connectUrl(server.url("/silent"), audio::kDecode, &cancel);
    const auto waited = std::chrono::steady_clock::now() - started;
    canceller.join();
    EXPECT_EQ(connection, nullptr);
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the attempt ended with its time-out, not with the cancel";
}

// A download sync set once the download is complete reports at once, and only itself: the
// syncs already there have had their call.
TEST_F(UrlTest, DownloadSyncSetAfterTheEndReportsOnlyItself) {
    HttpTestServer server(wholeFile());
    const audio::Handle h = audio::streamCreateUrl(server.url("/file.mp3"), audio::kDecode);
    ASSERT_NE(h, 0u) << audio::lastError();
    SyncWaiter first;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncDownload, first.proc()), 0u);
    pullToEnd(h);
    ASSERT_TRUE(first.wait());
    SyncWaiter late;
    ASSERT_NE(audio::channelSetSync(h, audio::kSyncDownload, late.proc()), 0u);
    ASSERT_TRUE(late.wait());
    // Calls are made in the order they were queued: a second call of the first sync would
    // have come before the late one's.
    EXPECT_EQ(first.count(), 1);
}

// A stream whose server stops sending stalls; the others go on playing, and freeing it
// does not wait for the network.
TEST_F(UrlTest, StalledStreamStarvesOnlyItself) {
    audio::setConfig(audio::Config::kNetTimeoutMs, 20000);
    audio::setConfig(audio::Config::kNetPrebufferPct, 0);
    // Enough for FFmpeg to recognise the format (it probes some 30 KB), then nothing more.
    HttpTestServer server([&](const std::string&) {
        HttpAnswer a;
        a.body = mp3.substr(0, 32000);
        a.contentLength = false;
        a.holdOpen = true;
        return a;
    });
    const audio::Handle stalled = audio::streamCreateUrl(server.url("/stall"), 0);
    ASSERT_NE(stalled, 0u) << audio::lastError();
    // Played four times faster, what arrived is used up sooner.
    ASSERT_TRUE(audio::channelSetAttribute(stalled, audio::Attrib::kFreq, 4 * 44100.0f));
    ASSERT_TRUE(audio::channelPlay(stalled, false));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Stalled for good: the 1.8 s that arrived have been heard.
    while ((audio::channelIsActive(stalled) != audio::Active::kStalled ||
            audio::channelBytes2Seconds(stalled, audio::channelGetPosition(stalled)) < 1.5) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(audio::channelIsActive(stalled), audio::Active::kStalled);

    const std::string wav = dir.file("local.wav");
    ASSERT_TRUE(testsupport::makeSine(wav, 440, 0.2));
    const audio::Handle local = audio::streamCreateFile(wav, 0);
    SyncWaiter end;
    audio::channelSetSync(local, audio::kSyncEnd, end.proc());
    ASSERT_TRUE(audio::channelPlay(local, false));
    EXPECT_TRUE(end.wait());
    EXPECT_EQ(audio::channelIsActive(stalled), audio::Active::kStalled);
    EXPECT_TRUE(audio::streamFree(stalled));
    audio::setConfig(audio::Config::kNetPrebufferPct, 50);
}

// Chapter comments of a FLAC stream in both time formats reach the comment list whole: FFmpeg
// makes the well-formed ones chapters, and they are put back beside the others.
TEST_F(UrlTest, ChapterCommentsOfEveryFormatAreListed) {
    const std::string path = dir.file("book.flac");
    ASSERT_TRUE(testsupport::makeSine(path, 440, 1.0, 44100, 2,
                                      {"-metadata", "CHAPTER001=00:00:00.000", "-metadata", "CHAPTER001NAME=Intro",
                                       "-metadata", "CHAPTER002=0:05:30"}));
    const std::string flac = testsupport::readFile(path);
    HttpTestServer server([&](const std::string&) {
        HttpAnswer a;
        a.contentType = "audio/flac";
        a.body = flac;
        return a;
    });
    const audio::Handle h = audio::streamCreateUrl(server.url("/book.flac"), audio::kDecode);
    ASSERT_NE(h, 0u) << audio::lastError();
    const audio::TagBlock comments = audio::channelGetTags(h, audio::TagType::kOgg);
    for (const char* entry : {"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=0:05:30"})
        EXPECT_TRUE(hasEntry(comments, entry)) << entry;
    audio::streamFree(h);
}

}  // namespace
