#include "private_speech_server.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace speechtest {

namespace {

using Clock = std::chrono::steady_clock;
// Each wait gives up after 20 seconds, checking every 20 ms, so about a thousand checks at most.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPollStep = std::chrono::milliseconds(20);

template <typename Done>
bool waitUntil(Done done) {
    const auto deadline = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path too long for sun_path is cut, and the last byte stays zero from the value-initialised
    // struct, so the address is always terminated.
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    return a;
}

// A successful connect, not the existence of the socket file, is taken as the sign that the server
// is ready.
bool acceptsConnections(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = unixAddress(path);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

PrivateSpeechServer::PrivateSpeechServer(const std::string& dir)
    : dir_(dir), socket_(dir + "/speechd.sock") {
    std::filesystem::create_directories(dir_ + "/cfg/modules");
    // All speech goes to the capture module, and the server's log stays in the test folder.
    std::ofstream(dir_ + "/cfg/speechd.conf")
        << "LogDir \"" << dir_ << "\"\n"
        << "AudioOutputMethod \"libao\"\n"
        << "AddModule \"capture\" \"sd_generic\" \"capture.conf\"\n"
        << "DefaultModule capture\n";
    // The generic module runs this printf command for each text, substituting $DATA, so each text
    // becomes one line appended to spoken.txt.
    std::ofstream(dir_ + "/cfg/modules/capture.conf")
        << R"(GenericExecuteSynth "printf '%s\\n' \'$DATA\' >> )" << dir_ << "/spoken.txt\"\n"
        << "GenericCmdDependency \"printf\"\n"
        << "AddVoice \"en\" \"MALE1\" \"default\"\n";
}

// Tries SIGTERM first and falls back to SIGKILL when the server does not exit within the patience.
PrivateSpeechServer::~PrivateSpeechServer() { reap(SIGTERM); }

bool PrivateSpeechServer::available() {
    // command -v exits 0 only when speech-dispatcher is found on the PATH.
    return std::system("command -v speech-dispatcher >/dev/null 2>&1") == 0;
}

bool PrivateSpeechServer::start() {
    const std::string cfg = dir_ + "/cfg";
    const std::string pidFile = dir_ + "/speechd.pid";
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies must not leave its server running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Server output goes to /dev/null to keep it out of the test output; exit code 127 marks a
        // failed exec.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execlp("speech-dispatcher", "speech-dispatcher", "-s", "-C", cfg.c_str(),
                 "--communication-method", "unix_socket", "--socket-path", socket_.c_str(),
                 "-P", pidFile.c_str(), "-t", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    bool died = false;
    const bool ready = waitUntil([&] {
        int status = 0;
        // Reaping the child here lets start fail as soon as the server exits, instead of waiting
        // out the full 20 seconds.
        died = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return died || acceptsConnections(socket_);
    });
    // A child reaped above is cleared so reap never signals a pid that could have been reused.
    if (died) pid_ = -1;
    return ready && !died;
}

void PrivateSpeechServer::kill() { reap(SIGKILL); }

void PrivateSpeechServer::reap(int signal) {
    // Nothing to do when start was never called, failed, or the server is already reaped.
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    // After SIGTERM the child gets the full patience to exit and is then killed and waited for
    // without limit; after SIGKILL a blocking wait is enough.
    if (signal != SIGKILL && !waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    } else if (signal == SIGKILL) {
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::string PrivateSpeechServer::spoken() const { return testsupport::readFile(dir_ + "/spoken.txt"); }

bool PrivateSpeechServer::waitForSpoken(const std::string& line) const {
    // The file is reread on each poll and compared line by line, so a line holding `line` plus
    // more text does not count.
    return waitUntil([&] {
        std::istringstream in(spoken());
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    });
}

SilentServer::SilentServer(const std::string& socketPath) : path_(socketPath) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = unixAddress(path_);
    ::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
    ::listen(listener_, 16);
    // The 50 ms poll timeout lets the thread notice stopping_, so the destructor's join returns
    // soon.
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // accepted_ is written only on this thread and read only after the join, so it needs
            // no lock.
            accepted_.push_back(fd);   // held open, never read, never answered
            ++clients_;
        }
    });
}

SilentServer::~SilentServer() {
    stopping_ = true;
    // Joining first means accepted_ can no longer change while its descriptors are closed.
    acceptor_.join();
    for (const int fd : accepted_) ::close(fd);
    ::close(listener_);
    ::unlink(path_.c_str());
}

bool SilentServer::waitForClient() const {
    return waitUntil([&] { return clients_ > 0; });
}

}  // namespace speechtest
