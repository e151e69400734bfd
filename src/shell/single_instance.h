// One running instance per user: the first launch holds a lock and listens on a local socket
// (connections are served by the event loop, so only once the window exists); a later launch
// hands its paths (or a request to come forward) over that socket and exits. The names derive
// from "VireonSingleInstance".
//
// The lock and the socket live in a folder only this user can enter: VIREON_PORTABLE_DIR
// when set (tests), else $XDG_RUNTIME_DIR, else "/tmp/vireon-<uid>" (created with mode 0700).
// The folder is checked (a real folder, not a link, owned by this user, no access for group or
// others) before anything in it is used; without such a folder the program runs alone. Both
// ends check the other's user id (SO_PEERCRED): nothing is handed to, or taken from, a process
// of another user.
//
// Frames (single_instance_frame.h): the receiver answers each frame with one byte once it has
// handled it. A frame that readHandoffFrame refuses, a frame left incomplete for
// kFrameTimeoutMs, or a connection past the first kMaxConnections open at once is refused (the
// connection closed) and logged once.
#pragma once

#include "shell/single_instance_frame.h"

#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace shell {

constexpr int kFrameTimeoutMs = 3000;
constexpr int kMaxConnections = 8;

// True when `dir` is a folder (not a link to one) owned by this process's user that group and
// others cannot enter, read or write.
bool isPrivateFolder(const std::string& dir);

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();

    // Takes the instance lock; false when another instance holds it. True without a lock when
    // there is no private folder (this launch then runs alone).
    bool acquire();
    // A later launch: sends each path (kOpenFirst then kOpenMore), or kActivate when there are
    // none, and waits until the running instance has handled each. False when no running
    // instance of this user answers.
    bool handOff(const std::vector<std::string>& paths);
    // The running instance: starts accepting hand-offs. A failure is logged; the program then
    // runs alone.
    void listen();

    // The socket's path; "" when no private folder is available (logged once per call).
    static std::string socketPath();

private:
    std::string socket_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

}  // namespace shell
