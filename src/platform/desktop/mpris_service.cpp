/*
 * Serves the MPRIS player object on the session bus. MprisObject answers every call on its path:
 * it turns the transport methods and Raise into command messages to the main window, and on each
 * read it builds property values from a fresh snapshot of the player. MprisService registers that
 * object and a bus name. Its refresh() asks the object to compare the current snapshot with the
 * one it last saw, then sends PropertiesChanged and, when the position jumped, Seeked. Only
 * refresh() advances the object's last snapshot, timer and track counter; property reads leave
 * them alone.
 */
#include "platform/desktop/mpris_service.h"

#include "platform/logger.h"
#include "platform/ui_bridge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cmath>

namespace hotkeys {
namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The preferred bus name; start() appends ".instance<pid>" when another connection owns it.
const QString kBaseName = QStringLiteral("org.mpris.MediaPlayer2.vireon");
// The track id sent when nothing is loaded; MPRIS sets this path aside for "no track".
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The player's command ids behind the methods.
enum : int {
    kCommandPlayPause = 201,
    kCommandStop = 202,
    kCommandPrevious = 203,
    kCommandNext = 204,
    kCommandPlay = 212,
    kCommandPause = 213,
    kCommandRestoreWindow = 700,
};

// The tempo reaches -75 % to +200 % and the rate 0.25 to 4 times.
constexpr double kMinimumRate = 0.25 * 0.25;
// The products of the two ranges: 0.25 × 0.25 = 0.0625 at the slowest, and 3 (tempo +200 %) × 4 =
// 12 at the fastest.
constexpr double kMaximumRate = 3.0 * 4.0;
// A position further than this from where playing would have taken it was a seek.
constexpr double kSeekToleranceSeconds = 1.0;

// Returned as it stands by introspect(); bus clients read method and property signatures from it,
// so it has to match what handleMessage() and handleProperties() answer.
const char* const kIntrospection = R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

// MPRIS positions and lengths are integer microseconds, rounded to nearest: 2.5 s gives 2500000,
// and 1.2345674 s gives 1234567.
qlonglong microseconds(double seconds) { return qlonglong(std::llround(seconds * 1e6)); }

// kStopped, and any value outside the three cases, leaves the switch and becomes "Stopped".
QString statusText(MediaPlayerState::Status s) {
    switch (s) {
    case MediaPlayerState::Status::kPlaying: return QStringLiteral("Playing");
    case MediaPlayerState::Status::kPaused: return QStringLiteral("Paused");
    case MediaPlayerState::Status::kStopped: break;
    }
    return QStringLiteral("Stopped");
}

QString urlText(const std::string& entry) {
    const QString text = QString::fromStdString(entry);
    const QUrl url(text);
    // A Windows path such as "C:/Music/a.mp3" parses with a one-letter scheme, so a scheme of
    // length 1 is treated as a local path.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) return text;  // a URL (a drive letter is no scheme)
    return QUrl::fromLocalFile(text).toString();
}

void post(int command) { ui::postToMainWindow(ui::kMsgCommand, command, 0); }

}  // namespace

// Handles every message sent to kPath itself, so the three interfaces are answered by hand; it
// keeps the last snapshot and a timer for change and seek detection.
class MprisObject : public QDBusVirtualObject {
public:
    explicit MprisObject(std::function<MediaPlayerState()> source) : source_(std::move(source)) {
        // Starting from the current state means the first refresh() reports only changes made
        // after registration; clock_ measures the time since this snapshot.
        last_ = snapshot();
        clock_.start();
    }

    QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (interface == kPropertiesInterface) return handleProperties(message, connection);
        // A call may omit the interface; Raise and Quit exist only on the root interface, so such
        // calls go there. Quit gets an empty reply and posts nothing, in line with CanQuit being
        // false.
        if (interface == kRootInterface || (interface.isEmpty() && (member == "Raise" || member == "Quit"))) {
            if (member == "Raise") post(kCommandRestoreWindow);
            else if (member != "Quit") return false;
            return connection.send(message.createReply());
        }
        // Calls on other interfaces return false and stay unhandled; a call with an empty
        // interface falls through to the player methods.
        if (interface != kPlayerInterface && !interface.isEmpty()) return false;
        static const std::pair<const char*, int> commands[] = {
            {"PlayPause", kCommandPlayPause}, {"Stop", kCommandStop}, {"Previous", kCommandPrevious},
            {"Next", kCommandNext},           {"Play", kCommandPlay}, {"Pause", kCommandPause},
        };
        for (const auto& [name, command] : commands) {
            if (member == QLatin1String(name)) {
                post(command);
                return connection.send(message.createReply());
            }
        }
        // Seeking and opening are not offered (CanSeek is false, no URI schemes): the calls
        // are accepted and do nothing, as the interface asks of such players.
        if (member == "Seek" || member == "SetPosition" || member == "OpenUri")
            return connection.send(message.createReply());
        return false;
    }

    // The properties that differ from the last snapshot, per interface; `seekedTo` is set
    // when the position jumped.
    QVariantMap changes(qlonglong& seekedTo, bool& seeked) {
        // Every call restarts the clock and replaces last_, so each refresh() is compared with the
        // previous one.
        const MediaPlayerState now = snapshot();
        // restart() returns the milliseconds since the last start, so 2500 becomes 2.5 s.
        const double elapsed = clock_.restart() / 1000.0;
        QVariantMap changed;
        if (now.status != last_.status) changed["PlaybackStatus"] = statusText(now.status);
        // A new entry, or a track being loaded or unloaded, gets a fresh number and so a new
        // mpris:trackid; a tag change on the same entry keeps the id.
        if (now.url != last_.url || now.hasTrack != last_.hasTrack) ++trackNumber_;
        // Lengths are compared in whole microseconds, so float noise below that does not resend
        // Metadata.
        if (now.url != last_.url || now.hasTrack != last_.hasTrack || now.title != last_.title ||
            now.artist != last_.artist || now.album != last_.album || microseconds(now.length) != microseconds(last_.length))
            changed["Metadata"] = metadata(now);
        if (now.rate != last_.rate) changed["Rate"] = now.rate;
        if (now.volume != last_.volume) changed["Volume"] = now.volume;
        // Where the old position would be if play had simply continued. Example: last at 10 s,
        // playing at rate 1.5, 2 s later gives 13 s expected; now at 20 s is 7 s off, more than 1
        // s, so it is a seek. When paused or stopped, the old position is expected.
        const double expected = last_.position +
            (last_.status == MediaPlayerState::Status::kPlaying ? elapsed * last_.rate : 0.0);
        // Counted only within the same entry, with a track loaded and an unchanged status, so a
        // new track starting at 0 is no seek.
        seeked = now.url == last_.url && now.hasTrack && std::abs(now.position - expected) > kSeekToleranceSeconds &&
                 // a stop returns to the start; that is no seek
                 now.status == last_.status;
        // Set on every call, but sent only when seeked is true.
        seekedTo = microseconds(now.position);
        last_ = now;
        return changed;
    }

private:
    // With no source installed, the default state is reported: stopped, no track.
    MediaPlayerState snapshot() const { return source_ ? source_() : MediaPlayerState {}; }

    QVariantMap metadata(const MediaPlayerState& s) const {
        QVariantMap m;
        if (!s.hasTrack) {
            m["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(kNoTrack));
            return m;
        }
        // The id ends in the counter: after the third change of entry it is "/org/vireon/Track/3".
        m["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/vireon/Track/%1").arg(trackNumber_)));
        // An unknown length (0) and empty tags are left out rather than sent empty.
        if (s.length > 0) m["mpris:length"] = microseconds(s.length);
        if (!s.title.empty()) m["xesam:title"] = QString::fromStdString(s.title);
        // xesam:artist is a list of strings, so the single artist is wrapped in one.
        if (!s.artist.empty()) m["xesam:artist"] = QStringList {QString::fromStdString(s.artist)};
        if (!s.album.empty()) m["xesam:album"] = QString::fromStdString(s.album);
        if (!s.url.empty()) m["xesam:url"] = urlText(s.url);
        return m;
    }

    // Fixed values: the window can be raised but not quit, there is no track list, and no URI
    // schemes or MIME types are listed, which fits OpenUri doing nothing.
    QVariantMap rootProperties() const {
        return {
            {"CanQuit", false},
            {"CanRaise", true},
            {"HasTrackList", false},
            {"Identity", QStringLiteral("Vireon")},
            {"DesktopEntry", QStringLiteral("vireon")},
            {"SupportedUriSchemes", QStringList {}},
            {"SupportedMimeTypes", QStringList {}},
        };
    }

    // Built from a fresh snapshot on each read, apart from last_; seeking is off and the rate
    // limits are the constants above.
    QVariantMap playerProperties() const {
        const MediaPlayerState s = snapshot();
        return {
            {"PlaybackStatus", statusText(s.status)},
            {"Rate", s.rate},
            {"Metadata", metadata(s)},
            {"Volume", s.volume},
            {"Position", microseconds(s.position)},
            {"MinimumRate", kMinimumRate},
            {"MaximumRate", kMaximumRate},
            {"CanGoNext", true},
            {"CanGoPrevious", true},
            {"CanPlay", true},
            {"CanPause", true},
            {"CanSeek", false},
            {"CanControl", true},
        };
    }

    bool handleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> args = message.arguments();
        const QString member = message.member();
        const QString interface = args.value(0).toString();
        const bool known = interface == kRootInterface || interface == kPlayerInterface;
        // GetAll on an unknown interface answers with an empty map rather than an error.
        if (member == "GetAll" && args.size() == 1) {
            const QVariantMap all = interface == kRootInterface ? rootProperties()
                                    : interface == kPlayerInterface ? playerProperties()
                                                                    : QVariantMap {};
            return connection.send(message.createReply(QVariant(all)));
        }
        if (member == "Get" && args.size() == 2) {
            // An unknown interface still builds the player map here, but the !known test below
            // turns the answer into InvalidArgs.
            const QVariantMap all = interface == kRootInterface ? rootProperties() : playerProperties();
            const auto it = all.find(args[1].toString());
            if (!known || it == all.end())
                return connection.send(message.createErrorReply(QDBusError::InvalidArgs, "No such property"));
            // The value goes back wrapped in a D-Bus variant, as the out signature "v" requires.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*it))));
        }
        // Every property is read-only, so Set always gets PropertyReadOnly.
        if (member == "Set" && args.size() == 3)
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                            QStringLiteral("The property is read-only")));
        return false;
    }

    std::function<MediaPlayerState()> source_;
    MediaPlayerState last_;
    QElapsedTimer clock_;
    // Raised on each change of entry or loaded state; the track id is built from it.
    int trackNumber_ = 0;
};

MprisService::MprisService() = default;
// Destruction gives up the bus name and the object, so neither stays registered after the service.
MprisService::~MprisService() { stop(); }

bool MprisService::start(std::function<MediaPlayerState()> source) {
    // When the service already runs, the new source is ignored and the existing registration kept.
    if (running()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logger::log("MPRIS", "No session bus: the desktop's media controls cannot reach the player");
        return false;
    }
    // object_ owns the object until stop(); the bus is given only the pointer, so the object has
    // to exist before it is registered.
    object_ = std::make_unique<MprisObject>(std::move(source));
    if (!bus.registerVirtualObject(kPath, object_.get())) {
        logger::log("MPRIS", "The media player object could not be registered on the session bus");
        object_.reset();
        return false;
    }
    QString name = kBaseName;
    // When another connection owns the base name, a per-process name is tried, such as
    // "org.mpris.MediaPlayer2.vireon.instance4321". If both fail, the object registration is
    // undone.
    if (!bus.registerService(name)) {
        name = kBaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            logger::log("MPRIS", "No media player name could be had on the session bus");
            bus.unregisterObject(kPath);
            object_.reset();
            return false;
        }
    }
    // running() tests for a non-empty serviceName_, so it is set only after both registrations
    // succeeded.
    serviceName_ = name;
    return true;
}

void MprisService::stop() {
    if (!running()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is released first, so clients stop finding the player before its object goes away.
    bus.unregisterService(serviceName_);
    bus.unregisterObject(kPath);
    serviceName_.clear();
    object_.reset();
}

void MprisService::refresh() {
    if (!running()) return;
    qlonglong seekedTo = 0;
    bool seeked = false;
    // changes() advances last_, the clock and the track counter, so each difference is reported by
    // one refresh() only.
    const QVariantMap changed = object_->changes(seekedTo, seeked);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kPropertiesInterface, "PropertiesChanged");
        // Only Player properties ever change, so the signal names that interface and sends an
        // empty invalidated list.
        signal << kPlayerInterface << changed << QStringList {};
        bus.send(signal);
    }
    if (seeked) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kPlayerInterface, "Seeked");
        signal << seekedTo;
        bus.send(signal);
    }
}

}  // namespace hotkeys
