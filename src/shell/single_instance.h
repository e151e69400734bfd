// One running instance per user: the first launch holds a lock and listens on a local socket
// (connections are served by the event loop, so only once the window exists); a later launch
// hands its paths (or a request to come forward) over that socket and exits. The names derive
// from "VireonSingleInstance".
#pragma once

#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLockFile;

namespace shell {

enum HandoffKind : int { kOpenFirst = 1, kOpenMore = 2, kActivate = 3 };

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();

    // Takes the instance lock; false when another instance holds it.
    bool acquire();
    // A later launch: sends each path (kOpenFirst then kOpenMore), or kActivate when there are
    // none, and waits until the running instance has handled each. False when no running
    // instance answers.
    bool handOff(const std::vector<std::string>& paths);
    // The running instance: starts accepting hand-offs.
    void listen();

    static std::string socketPath();

private:
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace shell
