#include "shell/single_instance.h"

#include "platform/paths.h"
#include "shell/lifecycle.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdlib>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 10000;
constexpr quint32 kMaxPathBytes = 1 << 20;

// One frame: kind (1 byte), path length (4 bytes, big-endian), path (UTF-8). The receiver
// answers each frame with one byte once it has handled it.
QByteArray frame(int kind, const std::string& path) {
    QByteArray out;
    out.append(char(kind));
    const quint32 n = quint32(path.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((n >> shift) & 0xff));
    out.append(path.data(), qsizetype(path.size()));
    return out;
}

// Reads whole frames from a connection and hands them to the shell.
void serveConnection(QLocalSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        while (buffer->size() >= 5) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer->constData());
            const quint32 n = (quint32(b[1]) << 24) | (quint32(b[2]) << 16) | (quint32(b[3]) << 8) | quint32(b[4]);
            if (n > kMaxPathBytes) {
                socket->abort();
                return;
            }
            if (quint32(buffer->size()) < 5 + n) return;
            const int kind = b[0];
            const std::string path(buffer->constData() + 5, n);
            buffer->remove(0, qsizetype(5 + n));
            onHandoff(kind, path);
            socket->write("\1", 1);
            socket->flush();
        }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() { delete server_; }

std::string SingleInstance::socketPath() {
    if (const char* portable = std::getenv("VIREON_PORTABLE_DIR"); portable && *portable)
        return std::string(portable) + "/VireonSingleInstance";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/VireonSingleInstance";
    return "/tmp/VireonSingleInstance-" + std::to_string(::getuid());
}

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(socketPath() + ".lock"));
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool SingleInstance::handOff(const std::vector<std::string>& paths) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath()));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    std::vector<QByteArray> frames;
    if (paths.empty()) frames.push_back(frame(kActivate, {}));
    for (std::size_t i = 0; i < paths.size(); ++i) frames.push_back(frame(i == 0 ? kOpenFirst : kOpenMore, paths[i]));
    for (const QByteArray& f : frames) {
        socket.write(f);
        if (!socket.waitForBytesWritten(kReplyTimeoutMs)) return false;
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(kReplyTimeoutMs)) return false;
        socket.read(1);
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen() {
    if (server_) return;
    const QString name = QString::fromStdString(socketPath());
    QLocalServer::removeServer(name);  // a socket left by an instance that crashed
    server_ = new QLocalServer();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) return;
    QObject::connect(server_, &QLocalServer::newConnection, server_, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) serveConnection(s);
    });
}

}  // namespace shell
