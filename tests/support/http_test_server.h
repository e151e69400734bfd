// A small HTTP server on 127.0.0.1 for tests: fixed answers per path, byte ranges (or none),
// ICY metadata interleaving, and connections that are accepted and never answered or that
// stall part-way.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpAnswer {
    int status = 200;
    std::string reason;                // the status line's reason phrase; "" for the usual one
    std::string contentType = "audio/mpeg";
    std::string body;
    bool contentLength = true;         // false: a live stream, closed after the body
    bool silent = false;               // accept, read the request, never answer
    bool holdOpen = false;             // after the body, keep the connection open and quiet
    bool byteRanges = true;            // false: no "Accept-Ranges", every request gets the whole body
    std::size_t stallAfter = std::string::npos;  // send this much of the body, then stay open and quiet
    int dripMs = 0;                    // > 0: send the body one byte at a time, this far apart
    bool endless = false;              // send the body again and again until the client leaves
    std::vector<std::string> extraHeaders;  // "Name: value"
    int icyMetaInt = 0;                // > 0: ICY metadata every this many bytes...
    std::vector<std::string> titles;   // ...carrying these titles, each for an equal share
};

class HttpTestServer {
public:
    using Handler = std::function<HttpAnswer(const std::string& path)>;
    // Also given the whole request (request line and headers), to answer by its headers.
    using RequestHandler = std::function<HttpAnswer(const std::string& path, const std::string& request)>;
    explicit HttpTestServer(Handler handler);
    explicit HttpTestServer(RequestHandler handler);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    int requests() const { return requests_; }
    // Every request received so far, whole (request line, headers, body), in arrival order.
    std::vector<std::string> requestLog() const;
    // The most connections that were being answered at the same time.
    int mostAtOnce() const { return mostAtOnce_; }

private:
    void acceptLoop();
    void serve(int fd);

    RequestHandler handler_;
    std::atomic<int> open_{0};
    std::atomic<int> mostAtOnce_{0};
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    mutable std::mutex lock_;
    std::vector<std::thread> connections_;
    std::vector<std::string> log_;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int closedPort();

}  // namespace testsupport
