// Speech servers for tests: a private speech-dispatcher whose only voice appends each text it
// is given to spoken.txt, and a socket that accepts connections and never answers them.
#pragma once

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace speechtest {

class PrivateSpeechServer {
public:
    // Writes the configuration into `dir`; the server listens on dir/speechd.sock.
    explicit PrivateSpeechServer(const std::string& dir);
    ~PrivateSpeechServer();
    PrivateSpeechServer(const PrivateSpeechServer&) = delete;
    PrivateSpeechServer& operator=(const PrivateSpeechServer&) = delete;

    static bool available();   // speech-dispatcher is installed
    // Starts the server and waits (bounded) until it accepts connections.
    bool start();
    // Ends the server at once, as a crash would.
    void kill();

    std::string address() const { return "unix_socket:" + socket_; }
    // Waits (bounded) until spoken.txt holds `line` as a whole line.
    bool waitForSpoken(const std::string& line) const;
    std::string spoken() const;

private:
    void reap(int signal);

    std::string dir_;
    std::string socket_;
    pid_t pid_ = -1;
};

class SilentServer {
public:
    explicit SilentServer(const std::string& socketPath);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string address() const { return "unix_socket:" + path_; }
    // Waits (bounded) until at least one client has connected.
    bool waitForClient() const;

private:
    std::string path_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> clients_{0};
    std::vector<int> accepted_;
    std::thread acceptor_;
};

}  // namespace speechtest
