// The program's one HTTP client (libcurl). Every request: user agent "Vireon/1.0", http and
// https only (redirects included, at most a set number of them), a connect time-out and a
// time-out for the whole request, a cap on the body, cancellation from another thread through
// a CancelToken. Failures come back in the Response, never as an exception.
//
// Requests block the calling thread: make them on a worker, never on the UI thread.
#pragma once

#include "net/cancel_token.h"
#include "net/query.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace net {

inline constexpr const char* kUserAgent = "Vireon/1.0";
inline constexpr std::size_t kAnswerCap = 4 * 1024 * 1024;  // service answers
inline constexpr std::size_t kPlaylistCap = 256 * 1024;     // playlist files fetched to find a stream

struct PostBody {
    std::string contentType;  // "application/x-www-form-urlencoded", "application/json", ...
    std::string data;
};

struct Request {
    std::string url;
    QueryPairs query;                  // appended to url, encoded
    std::vector<std::string> headers;  // "Name: value"; "Accept: */*" unless an Accept is given
    std::optional<PostBody> post;      // set: POST with this body; else GET
    std::size_t maxBytes = kAnswerCap; // body cap; 0 = none (downloads to a file)
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 20000;        // 0 = none (long downloads; use stallSeconds instead)
    int stallSeconds = 0;              // > 0: give up when under stallBytesPerSecond for this long
    long stallBytesPerSecond = 1;      // the speed below which a transfer counts as stalled
    int maxRedirects = 10;
    // A request to an https address follows redirects to https addresses only.
    bool httpsRedirectsOnly = false;
    // TLS 1.2 at least.
    bool tls12 = false;
    // kTooLarge keeps the part of the body that fit under maxBytes (fetch only).
    bool keepCappedBody = false;
    // Content-type prefixes ("audio/") that end the transfer as soon as the answer shows one.
    std::vector<std::string> refusedTypes;
    std::vector<std::string> allowedTypes;  // prefixes excepted from refusedTypes ("audio/x-scpls")
    CancelToken cancel;
    // A login (either part set): given only when the server asks for it, and only to the host
    // and port of `url` (never after a redirect to another one). Never logged.
    std::string userName;
    std::string password;
    // Called on the requesting thread as the body arrives: bytes received, total (0 = unknown).
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

enum class Outcome {
    kOk,           // a 2xx answer, whole
    kHttpStatus,   // the server answered with another status (body kept: an error page)
    kTooLarge,     // the body passed maxBytes
    kRefusedType,  // the content type was one of refusedTypes
    kCancelled,    // the CancelToken was set
    kTimedOut,     // connect, whole-request or stall time-out
    kFailed,       // anything else: refused connection, bad URL or scheme, TLS, a write failure
};

struct Response {
    Outcome outcome = Outcome::kFailed;
    long status = 0;          // HTTP status of the last answer, 0 when none came
    int curlCode = 0;         // libcurl's CURLcode
    std::string error;        // libcurl's text (English), for the log; empty on success
    std::string body;         // empty unless kOk or kHttpStatus (or written to a file)
    std::string contentType;
    std::string finalUrl;     // after redirects
    bool ok() const { return outcome == Outcome::kOk; }
};

// Makes the request and keeps the body in memory.
Response fetch(const Request& request);

// Makes the request and writes the body to `path` (created or truncated); the Response's body
// stays empty. What arrived before a failure stays in the file.
Response download(const Request& request, const std::string& path);

// The same, into a file the caller opened for writing (and closes); what arrived before a
// failure stays in it.
Response download(const Request& request, std::FILE* file);

// One line for the log: "GET <url without its query>: <outcome> (status): <error>".
std::string describe(const Request& request, const Response& response);

}  // namespace net
