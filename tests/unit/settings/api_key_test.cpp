#include "settings_fixture.h"

#include "storage/ini_file.h"
#include "storage/secret_store.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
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

// A private session bus for one test, with no activatable services, stopped at the end.
class PrivateBus {
public:
    explicit PrivateBus(const testsupport::TempDir& dir) {
        const std::string conf = dir.write("bus.conf",
                                           "<busconfig><type>session</type><listen>unix:tmpdir=" + dir.path() +
                                               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        FILE* out = ::popen(("/usr/bin/dbus-daemon --config-file=" + conf +
                             " --fork --print-address=1 --print-pid=1").c_str(), "r");
        if (!out) return;
        char buf[512] = {};
        if (std::fscanf(out, "%511s %d", buf, &pid_) != 2) pid_ = 0;
        ::pclose(out);
        address_ = buf;
        if (pid_ > 0) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    bool running() const { return pid_ > 0; }
    const std::string& address() const { return address_; }

    // Waits (polling the bus, at most about 10 s) until `name` has an owner.
    bool waitForName(const char* name) const {
        GDBusConnection* c = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!c) return false;
        bool owned = false;
        for (int i = 0; i < 400 && !owned; ++i) {
            GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r) {
                gboolean b = FALSE;
                g_variant_get(r, "(b)", &b);
                owned = b;
                g_variant_unref(r);
            }
            if (!owned) ::usleep(25000);
        }
        g_object_unref(c);
        return owned;
    }

private:
    int pid_ = 0;
    std::string address_;
};

// A session bus with no Secret Service on it: asked, answered "no such service", and the key
// is still never written in the clear.
TEST_F(SettingsTest, SessionBusWithoutSecretService) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon not installed";
    PrivateBus bus(dir);
    ASSERT_TRUE(bus.running());

    storage::loadSettings();
    storage::settings().youTube.apiKey = kKey;
    EXPECT_TRUE(storage::saveSettings());
    EXPECT_EQ(readIni().find(kKey), std::string::npos);
    EXPECT_EQ(secrets::lookup("YouTube/ApiKey").status, secrets::Status::Unavailable);
    EXPECT_FALSE(secrets::store("YouTube/ApiKey", kKey));
}

// A real Secret Service (GNOME Keyring on a private bus, its keyring in the test folder): a
// plain key in the file moves there at the next save and comes back from there.
TEST_F(SettingsTest, PlainKeyMovesToKeyring) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0)
        GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon not installed";
    PrivateBus bus(dir);
    ASSERT_TRUE(bus.running());
    const std::string home = dir.file("keyring-home");
    const std::string start = "printf test | env HOME=" + home + " XDG_DATA_HOME=" + home + "/data XDG_RUNTIME_DIR=" +
                              home + " DBUS_SESSION_BUS_ADDRESS='" + bus.address() +
                              "' /usr/bin/gnome-keyring-daemon --unlock --components=secrets >/dev/null";
    std::filesystem::create_directories(home);
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(bus.waitForName("org.freedesktop.secrets"));

    writeIni(std::string("[YouTube]\nApiKey=") + kKey + "\nVideoMode=1\n");
    storage::loadSettings();
    EXPECT_EQ(storage::settings().youTube.apiKey, kKey);
    ASSERT_TRUE(storage::saveSettings());
    EXPECT_EQ(readIni().find(kKey), std::string::npos);
    EXPECT_FALSE(IniFile::load(iniPath()).hasKey("YouTube", "ApiKey"));
    const secrets::Lookup stored = secrets::lookup("YouTube/ApiKey");
    EXPECT_EQ(stored.status, secrets::Status::Found);
    EXPECT_EQ(stored.value, kKey);

    // Next start: the key comes from the keyring when it is needed.
    storage::resetSettingsForTests();
    storage::loadSettings();
    EXPECT_EQ(storage::youTubeApiKey(), kKey);

    // Cleared in Options: cleared in the keyring too.
    storage::settings().youTube.apiKey.clear();
    ASSERT_TRUE(storage::saveSettings());
    EXPECT_EQ(secrets::lookup("YouTube/ApiKey").status, secrets::Status::NotFound);
    storage::resetSettingsForTests();
    storage::loadSettings();
    EXPECT_EQ(storage::settings().youTube.apiKey, "");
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
