#include "settings_fixture.h"

#include "storage/ini_file.h"
#include "storage/secret_store.h"

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using storage::IniFile;
namespace secrets = storage::secrets;

namespace {

constexpr const char* kKey = "AIzaSyTestKey-0123456789";

// Without any session bus (the usual case in CI): the key works for the session only.
TEST_F(SettingsTest, ApiKeyNeverWrittenWithoutKeyring) {
    storage::loadSettings();
    EXPECT_EQ(storage::settings().youTube.apiKey, "");
    storage::settings().youTube.apiKey = kKey;
    ASSERT_TRUE(storage::saveSettings());
    EXPECT_EQ(readIni().find(kKey), std::string::npos);
    EXPECT_FALSE(IniFile::load(iniPath()).hasKey("YouTube", "ApiKey"));
    EXPECT_EQ(storage::settings().youTube.apiKey, kKey);  // still usable in this session
    EXPECT_EQ(secrets::lookup("YouTube/ApiKey").status, secrets::Status::Unavailable);
}

TEST_F(SettingsTest, PlainKeyFromFileIsUsedAndNotMultiplied) {
    writeIni(std::string("[youtube]\napikey=") + kKey + "\n");
    storage::loadSettings();
    EXPECT_EQ(storage::settings().youTube.apiKey, kKey);

    // No keyring to move it to: the user's own line stays as it was, we add no other copy.
    ASSERT_TRUE(storage::saveSettings());
    std::string text = readIni();
    EXPECT_EQ(text.find(kKey), text.rfind(kKey));
    EXPECT_EQ(IniFile::load(iniPath()).get("YouTube", "ApiKey"), kKey);

    // A different key in use makes the plain one obsolete: it goes, the new one is not written.
    storage::settings().youTube.apiKey = "AIzaSyOtherKey";
    ASSERT_TRUE(storage::saveSettings());
    text = readIni();
    EXPECT_EQ(text.find(kKey), std::string::npos);
    EXPECT_EQ(text.find("AIzaSyOtherKey"), std::string::npos);
    EXPECT_FALSE(IniFile::load(iniPath()).hasKey("YouTube", "ApiKey"));
}

TEST_F(SettingsTest, EmptyPlainKeyLineRemoved) {
    writeIni("[YouTube]\nApiKey=\nVideoMode=1\n");
    storage::loadSettings();
    ASSERT_TRUE(storage::saveSettings());
    EXPECT_FALSE(IniFile::load(iniPath()).hasKey("YouTube", "ApiKey"));
    EXPECT_EQ(IniFile::load(iniPath()).get("YouTube", "VideoMode"), "1");
}

// A private session bus with no Secret Service on it: asked once, answered "no such service",
// never written in the clear.
TEST_F(SettingsTest, SessionBusWithoutSecretService) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon not installed";
    FILE* out = ::popen("/usr/bin/dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(out, nullptr);
    char address[512] = {};
    int pid = 0;
    const bool started = std::fscanf(out, "%511s %d", address, &pid) == 2;
    ::pclose(out);
    ASSERT_TRUE(started);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);

    storage::loadSettings();
    storage::settings().youTube.apiKey = kKey;
    EXPECT_TRUE(storage::saveSettings());
    EXPECT_EQ(readIni().find(kKey), std::string::npos);
    EXPECT_EQ(secrets::lookup("YouTube/ApiKey").status, secrets::Status::Unavailable);
    EXPECT_FALSE(secrets::store("YouTube/ApiKey", kKey));

    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::kill(pid, SIGTERM);
}

// A "bus" that accepts connections and never answers: the calls give up instead of hanging.
TEST_F(SettingsTest, SilentBusDoesNotHang) {
    const std::string socketPath = dir.file("silent");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);

    EXPECT_EQ(secrets::lookup("YouTube/ApiKey").status, secrets::Status::Unavailable);
    // Proven unavailable: later calls do not wait again.
    EXPECT_FALSE(secrets::store("YouTube/ApiKey", kKey));

    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::close(server);  // lets the abandoned helper thread finish
}

}  // namespace
