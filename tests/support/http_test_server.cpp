/*
 * Serves HTTP on a loopback port for tests: the constructor binds a free port and starts an
 * acceptor thread, which polls every 20 ms and starts one thread per connection. Each connection
 * reads the request head, plus a body announced by Content-Length, logs it and asks the handler
 * for an HttpAnswer. It then writes that answer in one of several ways: with ICY metadata, one
 * byte at a time, repeated endlessly, or plainly with byte ranges or a stall. Every loop checks
 * stopping_, which the destructor sets before joining the acceptor and then every connection.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

// Binding to port 0 on loopback lets the kernel pick a free port, which getsockname reads back
// into port.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// MSG_NOSIGNAL turns a peer that has gone away into an error return instead of SIGPIPE; partial
// sends are resumed where they stopped.
bool sendAll(int fd, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// An ICY metadata block is one length byte counting 16-byte units, followed by text padded with
// NULs; for the title "ab", "StreamTitle='ab';" is 17 bytes, so it becomes 2 units, 32 bytes of
// text and a leading byte of 2.
std::string metaBlock(const std::string& title) {
    std::string text = "StreamTitle='" + title + "';";
    const std::size_t blocks = (text.size() + 15) / 16;
    text.resize(blocks * 16, '\0');
    return std::string(1, static_cast<char>(blocks)) + text;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Error";
    }
}

}  // namespace

// The path-only handler is wrapped into a request handler that ignores the full request text.
HttpTestServer::HttpTestServer(Handler handler)
    : HttpTestServer(RequestHandler([h = std::move(handler)](const std::string& path, const std::string&) { return h(path); })) {}

HttpTestServer::HttpTestServer(RequestHandler handler) : handler_(std::move(handler)) {
    listenFd_ = listenOnLoopback(port_);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// stopping_ ends the acceptor's poll loop, and after it is joined no connection thread can be
// added; the threads are taken out under the lock and joined, and silent or held connections end
// because they also watch stopping_.
HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listenFd_);
    std::vector<std::thread> open;
    {
        std::lock_guard<std::mutex> g(lock_);
        open.swap(connections_);
    }
    for (auto& t : open) t.join();
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// The 20 ms poll timeout bounds how long the destructor waits for this loop to see stopping_.
void HttpTestServer::acceptLoop() {
    while (!stopping_) {
        pollfd p {listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> g(lock_);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void HttpTestServer::serve(int fd) {
    // Records the highest number of connections open at once: on failure compare_exchange_weak
    // reloads most, and the loop ends once the stored peak is at least now.
    const int now = ++open_;
    for (int most = mostAtOnce_; now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
    }
    // Decrements the open count on every way out of serve, including the early return for silent
    // answers.
    struct Leave {
        std::atomic<int>& open;
        ~Leave() { --open; }
    } leave{open_};
    std::string request;
    char buf[2048];
    // Reads until the blank line that ends the head; a peer that closes or a stop ends it early
    // with the head possibly incomplete.
    while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // A body announced by Content-Length (a POST) is read too.
    std::string lowerHead = request;
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(), ::tolower);
    const std::size_t headEnd = request.find("\r\n\r\n");
    // Lowercasing keeps the length, so offsets found in lowerHead hold in request; 17 is the
    // length of "\r\ncontent-length:", and strtoull skips the spaces after it.
    const std::size_t lengthAt = lowerHead.find("\r\ncontent-length:");
    if (headEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headEnd) {
        const std::size_t want = headEnd + 4 + std::strtoull(request.c_str() + lengthAt + 17, nullptr, 10);
        while (request.size() < want && !stopping_) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        log_.push_back(request);
    }
    ++requests_;
    const std::size_t sp = request.find(' ');
    // The path is the text between the first and second spaces of the request line, so "GET /a?b
    // HTTP/1.1" gives "/a?b"; with no space at all it is "/".
    const std::string path = sp == std::string::npos ? "/" : request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    const HttpAnswer answer = handler_(path, request);
    // A silent answer sends nothing and keeps the socket open until the server stops, so the
    // client sees a timeout.
    if (answer.silent) {
        while (!stopping_) ::usleep(10000);
        ::close(fd);
        return;
    }
    std::size_t from = 0;
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const std::size_t range = lower.find("range: bytes=");
    // A range is honoured only when the answer has a Content-Length, allows byte ranges and has no
    // ICY metadata; 13 is the length of "range: bytes=", and only the start is read and clamped to
    // the body size.
    if (range != std::string::npos && answer.contentLength && answer.byteRanges && answer.icyMetaInt == 0)
        from = std::min<std::size_t>(std::strtoull(request.c_str() + range + 13, nullptr, 10), answer.body.size());
    // Example: a 1000-byte body and "Range: bytes=200-" give from 200, status 206, Content-Length
    // 800 and Content-Range "bytes 200-999/1000".
    const int status = (from > 0 && answer.status == 200) ? 206 : answer.status;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + (answer.reason.empty() ? reason(status) : answer.reason) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\nConnection: close\r\n";
    if (answer.contentLength) {
        head += "Content-Length: " + std::to_string(answer.body.size() - from) + "\r\n";
        if (answer.byteRanges) head += "Accept-Ranges: bytes\r\n";
        if (status == 206)
            head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(answer.body.size() - 1) + "/" +
                    std::to_string(answer.body.size()) + "\r\n";
    }
    if (answer.icyMetaInt > 0) head += "icy-metaint: " + std::to_string(answer.icyMetaInt) + "\r\n";
    for (const auto& h : answer.extraHeaders) head += h + "\r\n";
    head += "\r\n";
    bool good = sendAll(fd, head);
    if (good && answer.icyMetaInt > 0) {
        const std::size_t titles = std::max<std::size_t>(1, answer.titles.size());
        // The body is split into one share per title, and the +1 keeps at/share below the title
        // count; for 100 bytes and 2 titles the share is 51, so offsets 0 to 50 carry the first
        // title.
        const std::size_t share = answer.body.size() / titles + 1;
        std::string last;
        for (std::size_t at = 0; good && at < answer.body.size() && !stopping_; at += answer.icyMetaInt) {
            good = sendAll(fd, answer.body.substr(at, answer.icyMetaInt));
            const std::string title = answer.titles.empty() ? "" : answer.titles[std::min(at / share, titles - 1)];
            // A title is sent when it changes; otherwise an empty block.
            good = good && sendAll(fd, title != last ? metaBlock(title) : std::string(1, '\0'));
            last = title;
        }
    } else if (good && answer.dripMs > 0) {
        // Drip mode sends one byte per send, with dripMs between bytes.
        for (std::size_t at = 0; good && at < answer.body.size() && !stopping_; ++at) {
            if (at > 0) ::usleep(answer.dripMs * 1000);
            good = sendAll(fd, answer.body.substr(at, 1));
        }
    } else if (good && answer.endless) {
        while (good && !stopping_ && !answer.body.empty()) good = sendAll(fd, answer.body);
    } else if (good) {
        // A stallAfter below the body size cuts the body there, and the wait below then keeps the
        // connection open without sending more.
        const std::size_t end = std::min(answer.body.size(), answer.stallAfter);
        if (from < end) sendAll(fd, answer.body.substr(from, end - from));
    }
    while ((answer.holdOpen || answer.stallAfter < answer.body.size()) && !stopping_) ::usleep(10000);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Returns a copy made under the lock, since connection threads append to the log.
std::vector<std::string> HttpTestServer::requestLog() const {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

// Binds a free loopback port and closes it at once, so connecting to it is refused as long as
// nothing else takes the port.
int closedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace testsupport
