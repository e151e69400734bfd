// The yt-dlp self-update against a local release server whose files are signed with a key made
// for the test (gpg in a private home folder).
#include "support/http_test_server.h"
#include "youtube/release_key.h"
#include "youtube/tool_update.h"
#include "youtube_fixture.h"

#include <QCryptographicHash>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using testsupport::HttpAnswer;
using testsupport::HttpTestServer;
using youtubetest::YouTubeTest;

// Runs a shell command line made of fixed words and test paths; true when it exits with 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Gives the lowercase hex SHA-256 digest, the form written into the SHA2-256SUMS lines below.
std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// Fixture that runs a local HTTP server answering from the files map, plus two gpg keyrings. The
// signer's exported public key is the one updateTool is told to trust; signatures by stranger must
// be refused. Tests fill files with a release JSON and call publish before updateTool.
class ToolUpdate : public YouTubeTest {
protected:
    void SetUp() override {
        YouTubeTest::SetUp();
        // Each keyring gets its own GNUPGHOME with owner-only permissions, as gpg expects for a
        // home folder. The keys are ed25519 and sign-only, with an empty passphrase so batch mode
        // never prompts.
        for (const char* name : {"signer", "stranger"}) {
            const std::string home = dir.file(std::string("gpg-") + name);
            fs::create_directories(home);
            fs::permissions(home, fs::perms::owner_all);
            ASSERT_TRUE(run("GNUPGHOME=" + home + " gpg --batch --pinentry-mode loopback --passphrase '' --quick-gen-key " +
                            name + "@example.invalid ed25519 sign never"));
        }
        // Only the signer's public key is exported, armored, and read back into signingKey. The
        // check for the armor header catches an export that produced nothing while still exiting
        // with 0.
        ASSERT_TRUE(run("GNUPGHOME=" + dir.file("gpg-signer") + " gpg --batch --armor -o " + dir.file("signer.asc") + " --export"));
        signingKey = testsupport::readFile(dir.file("signer.asc"));
        ASSERT_NE(signingKey.find("BEGIN PGP PUBLIC KEY BLOCK"), std::string::npos);
    }

    // The release's files, SHA2-256SUMS signed by `signer`.
    void publish(const std::string& tool, const std::string& sums, const char* signer = "signer") {
        // Each call replaces all three served files, so the last publish decides what the server
        // gives. The old .sig is removed first so gpg never meets an existing output file.
        files["/dl/yt-dlp"] = tool;
        files["/dl/SHA2-256SUMS"] = sums;
        const std::string sumsFile = dir.write("SHA2-256SUMS", sums);
        fs::remove(sumsFile + ".sig");
        ASSERT_TRUE(run("GNUPGHOME=" + dir.file(std::string("gpg-") + signer) + " gpg --batch --detach-sign -o " + sumsFile +
                        ".sig " + sumsFile));
        files["/dl/SHA2-256SUMS.sig"] = testsupport::readFile(sumsFile + ".sig");
    }

    // The release also lists a yt-dlp.exe asset whose URL points at a path the server has no file
    // for, so picking the wrong asset by name ends in a 404.
    std::string release(const std::string& tag, const std::string& base) const {
        return R"({"tag_name": ")" + tag + R"(", "assets": [
            {"name": "yt-dlp.exe", "browser_download_url": ")" + base + R"(/dl/wrong"},
            {"name": "yt-dlp", "browser_download_url": ")" + base + R"(/dl/yt-dlp"},
            {"name": "SHA2-256SUMS", "browser_download_url": ")" + base + R"(/dl/SHA2-256SUMS"},
            {"name": "SHA2-256SUMS.sig", "browser_download_url": ")" + base + R"(/dl/SHA2-256SUMS.sig"}]})";
    }

    HttpAnswer answer(const std::string& path) {
        HttpAnswer a;
        a.contentType = "application/octet-stream";
        if (path.rfind("/hop", 0) == 0) {  // /hopN redirects N more times, then to the tool
            // For example, /hop3 answers 302 to /hop2, then /hop1 redirects to /dl/yt-dlp: three
            // redirects before the file is served.
            const int n = std::stoi(path.substr(4));
            a.status = 302;
            a.extraHeaders = {"Location: " + (n > 1 ? "/hop" + std::to_string(n - 1) : std::string("/dl/yt-dlp"))};
            return a;
        }
        const auto it = files.find(path);
        if (it == files.end()) {
            a.status = 404;
            return a;
        }
        a.body = it->second;
        return a;
    }

    // The server's base URL is given as the place to ask for releases. stored is the tag last
    // installed, and the install target is the updated copy's path.
    youtube::UpdateConfig config(const std::string& stored = "") const {
        return {server.url(""), stored, youtube::updatedToolPath(), signingKey};
    }

    std::string signingKey;
    std::map<std::string, std::string> files;
    HttpTestServer server {[this](const std::string& path) { return answer(path); }};
};

// A shell script whose exact bytes are hashed for the sums file and compared after install.
constexpr const char* kTool = "#!/bin/sh\necho 2099.02.02\n";

TEST_F(ToolUpdate, ASignedReleaseIsInstalledExecutable) {
    files["/repos/yt-dlp/yt-dlp/releases/latest"] = release("2099.02.02", server.url(""));
    // The sums file also carries a line for yt-dlp.exe with a different digest, so the tool's line
    // must be picked by its name.
    publish(kTool, sha256("other") + "  yt-dlp.exe\n" + sha256(kTool) + "  yt-dlp\n");
    const youtube::UpdateOutcome out = youtube::updateTool(config(), {});
    EXPECT_TRUE(out.installed) << out.reason;
    EXPECT_EQ(out.tag, "2099.02.02");
    const std::string target = youtube::updatedToolPath();
    EXPECT_EQ(testsupport::readFile(target), kTool);
    // The installed mode must be exactly 0755, and no temporary .new file may remain in the target
    // folder.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
        EXPECT_EQ(e.path().string().find(".new"), std::string::npos) << e.path();

    // The same tag with the copy present: nothing is downloaded again.
    const int requests = server.requests();
    EXPECT_FALSE(youtube::updateTool(config("2099.02.02"), {}).installed);
    EXPECT_EQ(server.requests(), requests + 1);
}

// Each case publishes a flawed release over a preinstalled old copy. The old copy must stay
// byte-identical, no .new file may be left, and a non-empty reason must be given. The
// four-redirect case fails, while three redirects, tried after the loop, still install.
TEST_F(ToolUpdate, ReleasesThatCannotBeTrustedAreNotInstalled) {
    const std::string good = sha256(kTool) + "  yt-dlp\n";
    struct Case {
        const char* name;
        std::string tag;
        std::string sums;
        const char* signer;
        std::string toolUrl;  // empty: the release's own
    };
    const Case cases[] = {
        {"tag that leaves the folder", "../x", good, "signer", ""},
        {"no line for the tool", "1.0", sha256(kTool) + "  yt-dlp.exe\n", "signer", ""},
        {"checksum of another file", "1.0", sha256("evil") + "  yt-dlp\n", "signer", ""},
        {"signed by a stranger", "1.0", good, "stranger", ""},
        {"four redirects", "1.0", good, "signer", "/hop4"},
        {"not https", "1.0", good, "signer", "http://example.invalid/yt-dlp"},
    };
    const std::string before = dir.write("cache/yt-dlp", "#!/bin/sh\necho old\n");
    for (const Case& c : cases) {
        publish(kTool, c.sums, c.signer);
        std::string body = release(c.tag, server.url(""));
        if (!c.toolUrl.empty()) {
            const std::string from = server.url("/dl/yt-dlp");
            const std::string to = c.toolUrl[0] == '/' ? server.url(c.toolUrl) : c.toolUrl;
            // Swaps the tool's download URL in the release body; a value starting with / becomes a
            // path on the test server.
            body.replace(body.find(from), from.size(), to);
        }
        files["/repos/yt-dlp/yt-dlp/releases/latest"] = body;
        const youtube::UpdateOutcome out = youtube::updateTool(config(), {});
        EXPECT_FALSE(out.installed) << c.name;
        EXPECT_FALSE(out.reason.empty()) << c.name;
        EXPECT_EQ(testsupport::readFile(youtube::updatedToolPath()), testsupport::readFile(before)) << c.name;
        EXPECT_FALSE(fs::exists(youtube::updatedToolPath() + ".new")) << c.name;
    }
    // Three redirects are followed.
    publish(kTool, good);
    std::string body = release("1.0", server.url(""));
    body.replace(body.find(server.url("/dl/yt-dlp")), server.url("/dl/yt-dlp").size(), server.url("/hop3"));
    files["/repos/yt-dlp/yt-dlp/releases/latest"] = body;
    EXPECT_TRUE(youtube::updateTool(config(), {}).installed);
}

TEST(ToolUpdateKey, ArmoredKeysAreDecoded) {
    // keyPackets drops the armor lines, the header comment, the blank line and the =AbCd checksum
    // line. It joins the two base64 lines before decoding, which gives the expected hello. Input
    // that is not armored comes back unchanged.
    EXPECT_EQ(youtube::keyPackets("-----BEGIN PGP PUBLIC KEY BLOCK-----\nComment: x\n\naGVs\nbG8=\n=AbCd\n"
                                  "-----END PGP PUBLIC KEY BLOCK-----\n"),
              "hello");
    EXPECT_EQ(youtube::keyPackets(std::string("\x99\x01\x02", 3)), std::string("\x99\x01\x02", 3));
    // The built-in release key decodes to a public-key packet.
    const std::string packets = youtube::keyPackets(youtube::releaseSigningKey());
    // The size floor guards against an empty or truncated built-in key.
    ASSERT_GT(packets.size(), 1000u);
    EXPECT_EQ(static_cast<unsigned char>(packets[0]), 0x99);
}

}  // namespace
