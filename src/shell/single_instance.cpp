/*
 * Lets a launch either become the single running instance or hand its paths to the one already
 * running. acquire takes an exclusive flock on a lock file beside the socket path. The holder
 * calls listen, which accepts only connections from the same user, caps how many are open at once,
 * and serves length-checked frames with a per-frame deadline. A later launch calls handOff and
 * waits for a one-byte reply to each frame before sending the next. The lock file and socket sit
 * in a folder checked by isPrivateFolder; when none qualifies, the socket path is empty and every
 * step makes the launch run alone.
 */
#include "shell/single_instance.h"

#include "platform/logger.h"
#include "shell/lifecycle.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

constexpr const char* kName = "VireonSingleInstance";
constexpr const char* kTag = "INSTANCE";
constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 10000;

// Counts connections handed to serveConnection; it drops when a socket object is destroyed.
int openConnections = 0;
// A flood past the connection cap: its first refusal is logged at once, the others counted and
// logged together once every connection has closed.
bool capFloodLogged = false;
int unloggedCapRefusals = 0;

// SO_PEERCRED reports the user id of the process at the other end; a negative descriptor or a
// failed query gives nullopt.
std::optional<uid_t> peerUid(qintptr descriptor) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return cred.uid;
}

std::string uidText(std::optional<uid_t> uid) { return uid ? std::to_string(*uid) : std::string("unknown"); }

// Serves one accepted connection: reads whole frames and hands them to the shell; refuses
// (logs once and closes) on the first fault or when a frame stays incomplete too long.
void serveConnection(QLocalSocket* socket) {
    ++openConnections;
    auto buffer = std::make_shared<QByteArray>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // The deadline starts when the connection is accepted, so a client that connects and sends
    // nothing is refused after kFrameTimeoutMs.
    deadline->start(kFrameTimeoutMs);
    auto refuse = [socket, deadline](const std::string& why) {
        deadline->stop();
        logger::log(kTag, "Hand-off refused: " + why);
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(deadline, &QTimer::timeout, socket, [buffer, refuse] {
        refuse(buffer->isEmpty() ? "no request within " + std::to_string(kFrameTimeoutMs) + " ms"
                                 : "a frame left incomplete for " + std::to_string(kFrameTimeoutMs) + " ms");
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, deadline, refuse] {
        buffer->append(socket->readAll());
        for (;;) {
            const HandoffFrameRead frame = readHandoffFrame(std::string_view(buffer->constData(), std::size_t(buffer->size())));
            // A partial frame stays in the buffer until more bytes arrive or the deadline fires.
            if (frame.status == HandoffFrameRead::kIncomplete) return;
            if (frame.status == HandoffFrameRead::kRefused) return refuse(frame.fault);
            buffer->remove(0, qsizetype(frame.consumed));
            onHandoff(frame.kind, frame.path);
            // The peer may close the connection while onHandoff runs; then no reply is written and
            // the loop stops.
            if (socket->state() != QLocalSocket::ConnectedState) return;
            socket->write("\1", 1);
            socket->flush();
            // Each frame gets a fresh deadline. An idle connection after a complete frame is
            // refused once kFrameTimeoutMs passes, with the no-request message because the buffer
            // is empty.
            deadline->start(kFrameTimeoutMs);
        }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, deadline] {
        deadline->stop();
        socket->deleteLater();
    });
    QObject::connect(socket, &QObject::destroyed, [] {
        // The deferred count is logged only after the last open connection closes, and then both
        // flood values are reset.
        if (--openConnections == 0 && capFloodLogged) {
            if (unloggedCapRefusals > 0)
                logger::logFormat(kTag, "Hand-off refused: %d more connections over the limit of %d",
                                  unloggedCapRefusals, kMaxConnections);
            capFloodLogged = false;
            unloggedCapRefusals = 0;
        }
    });
}

void accept(QLocalSocket* socket) {
    const std::optional<uid_t> uid = peerUid(socket->socketDescriptor());
    // A connection from another user, or one whose user cannot be read, is closed before it counts
    // toward the limit.
    if (!uid || *uid != ::geteuid()) {
        logger::log(kTag, "Hand-off refused: a connection from user " + uidText(uid));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // With kMaxConnections of 8, the ninth simultaneous connection is refused.
    if (openConnections >= kMaxConnections) {
        // The first refusal of a flood is logged now, the rest as one count once it is over.
        if (!capFloodLogged) {
            logger::logFormat(kTag, "Hand-off refused: more than %d connections at once", kMaxConnections);
            capFloodLogged = true;
        } else {
            ++unloggedCapRefusals;
        }
        socket->abort();
        socket->deleteLater();
        return;
    }
    serveConnection(socket);
}

// The folder for the lock and the socket, or "" (logged) when there is no private one.
std::string socketFolder() {
    // A portable folder that is set but not private does not fall back to another folder; the
    // launch runs alone.
    if (const char* portable = std::getenv("VIREON_PORTABLE_DIR"); portable && *portable) {
        if (isPrivateFolder(portable)) return portable;
        logger::log(kTag, std::string("Running alone: ") + portable + " is not a folder only this user can enter");
        return {};
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // A runtime folder that fails the check falls through to the /tmp folder instead.
        if (isPrivateFolder(runtime)) return runtime;
        logger::log(kTag, std::string("Not using ") + runtime + ": not a folder only this user can enter");
    }
    // For user id 1000 this gives "/tmp/vireon-1000".
    const std::string own = "/tmp/vireon-" + std::to_string(::geteuid());
    // An existing folder (EEXIST) is accepted here but must still pass isPrivateFolder, so one
    // made by another user is refused.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        logger::log(kTag, "Running alone: cannot create " + own + ": " + std::strerror(errno));
        return {};
    }
    if (isPrivateFolder(own)) return own;
    logger::log(kTag, "Running alone: " + own + " is not a folder only this user can enter");
    return {};
}

}  // namespace

bool isPrivateFolder(const std::string& dir) {
    struct stat st {};
    // lstat does not follow links, so a link fails S_ISDIR. Mode 0700 passes; 0750 fails because
    // group bits are set.
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

SingleInstance::SingleInstance() = default;

// Deleting the server stops listening, and closing the descriptor releases the flock.
SingleInstance::~SingleInstance() {
    delete server_;
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Looks for the folder again and may log on every call.
std::string SingleInstance::socketPath() {
    const std::string folder = socketFolder();
    return folder.empty() ? std::string() : folder + "/" + kName;
}

bool SingleInstance::acquire() {
    socket_ = socketPath();
    if (socket_.empty()) return true;
    // The kernel drops the lock with the process, however it ends.
    const std::string lockPath = socket_ + ".lock";
    // O_NOFOLLOW refuses a link planted at the lock path, and O_NONBLOCK avoids blocking on the
    // open.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        logger::log(kTag, "Running alone: cannot open " + lockPath + ": " + std::strerror(errno));
        // Clearing the socket path makes handOff and listen do nothing afterwards.
        socket_.clear();
        return true;
    }
    // LOCK_NB makes the call fail at once, returning false, when another process holds the lock.
    return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

bool SingleInstance::handOff(const std::vector<std::string>& paths) {
    if (socket_.empty()) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socket_));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    const std::optional<uid_t> owner = peerUid(socket.socketDescriptor());
    // The listener's user is checked too, so paths are never written to a socket another user
    // owns.
    if (!owner || *owner != ::geteuid()) {
        logger::log(kTag, "Not handing over: the instance socket " + socket_ + " belongs to user " + uidText(owner));
        socket.abort();
        return false;
    }
    std::vector<QByteArray> frames;
    auto frame = [](int kind, const std::string& path) {
        const std::string bytes = handoffFrame(kind, path);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    if (paths.empty()) frames.push_back(frame(kActivate, {}));
    // The paths {a, b, c} become kOpenFirst a, kOpenMore b, kOpenMore c.
    for (std::size_t i = 0; i < paths.size(); ++i) frames.push_back(frame(i == 0 ? kOpenFirst : kOpenMore, paths[i]));
    for (const QByteArray& f : frames) {
        socket.write(f);
        // Each frame waits for its reply byte before the next is written, up to kReplyTimeoutMs
        // per wait. A timeout returns false even when earlier frames were already handled.
        if (!socket.waitForBytesWritten(kReplyTimeoutMs)) return false;
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(kReplyTimeoutMs)) return false;
        socket.read(1);
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen() {
    // A second call, or a launch with no private folder, does nothing.
    if (server_ || socket_.empty()) return;
    const QString name = QString::fromStdString(socket_);
    // Removes any leftover socket file, so listen does not fail on an old path.
    QLocalServer::removeServer(name);  // a socket left by an instance that crashed
    server_ = new QLocalServer();
    // UserAccessOption limits the socket file to this user; accept still checks the peer's user
    // id.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        logger::log(kTag, "Running alone: cannot listen on " + socket_ + ": " + server_->errorString().toStdString());
        delete server_;
        server_ = nullptr;
        return;
    }
    // Every pending connection is taken in one pass, and each goes through accept's checks.
    QObject::connect(server_, &QLocalServer::newConnection, server_, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) accept(s);
    });
}

}  // namespace shell
