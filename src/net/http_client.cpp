/*
 * Performs blocking HTTP transfers with libcurl and reports every result in a Response. fetch and
 * both download overloads go through perform. perform configures one easy handle from the Request
 * and points a stack-held Transfer at the caller's string or file. It then drives the handle on a
 * multi handle in run, so the CancelToken is checked between short polls. onBody and onProgress
 * share that Transfer: onBody checks the content type on the first chunk, enforces maxBytes and
 * stores the data, while onProgress watches for cancellation and forwards progress. After the
 * transfer ends, the flags they leave are turned into an Outcome and an error text.
 */
#include "net/http_client.h"

#include "platform/path_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace net {
namespace {

// How often a transfer looks at its CancelToken while it waits for the network.
constexpr int kPollMs = 50;

// curl_global_init must run once per process; call_once guarantees this even when several workers
// start requests at the same time.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
    const Request* request = nullptr;
    CURL* curl = nullptr;
    std::string* memory = nullptr;  // one of these two receives the body
    std::FILE* file = nullptr;
    std::uint64_t received = 0;
    // It starts at the largest value, so the first progress call, even at 0 bytes, differs from it
    // and is reported.
    std::uint64_t reported = UINT64_MAX;
    // The content type is checked once, on the first body chunk, when the headers have arrived.
    bool typeChecked = false;
    bool tooLarge = false;
    bool refused = false;
    bool writeFailed = false;
    bool cancelled = false;
};

// Any return other than length makes libcurl stop the transfer with an error. The flag set just
// before tells outcomeOf why.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t->typeChecked) {
        t->typeChecked = true;
        char* type = nullptr;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_TYPE, &type);
        const auto matches = [type](const std::string& prefix) { return type && pathtext::startsWithNoCase(type, prefix); };
        const auto& req = *t->request;
        // A type is refused only when a refused prefix matches and no allowed prefix does. With
        // refused "audio/" and allowed "audio/x-scpls", "audio/mpeg" stops the transfer but
        // "audio/x-scpls" goes on. A missing type matches nothing and passes.
        if (std::any_of(req.refusedTypes.begin(), req.refusedTypes.end(), matches) &&
            std::none_of(req.allowedTypes.begin(), req.allowedTypes.end(), matches)) {
            t->refused = true;
            return 0;
        }
    }
    const std::size_t cap = t->request->maxBytes;
    // The whole chunk is dropped when it would pass the cap. With cap 100, 90 bytes received and a
    // 20-byte chunk, 110 > 100, so the kept body stays at 90 bytes.
    if (cap > 0 && t->received + length > cap) {
        t->tooLarge = true;
        return 0;
    }
    if (t->memory) {
        t->memory->append(data, length);
    } else if (std::fwrite(data, 1, length, t->file) != length) {
        t->writeFailed = true;
        return 0;
    }
    // Bytes are counted only after they were stored, so received equals what the string or file
    // holds.
    t->received += length;
    return length;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK. The two upload counts are
// ignored.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request->cancel.cancelled()) {
        t->cancelled = true;
        return 1;
    }
    // Progress is forwarded only when the received count has changed. A total that is not positive
    // is passed on as 0, meaning unknown.
    if (t->request->progress && static_cast<std::uint64_t>(now) != t->reported) {
        t->reported = static_cast<std::uint64_t>(now);
        t->request->progress(t->reported, total > 0 ? static_cast<std::uint64_t>(total) : 0);
    }
    return 0;
}

// These deleters let unique_ptr release libcurl handles and the header list on every return path.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Runs the transfer on a multi handle so that a cancelled token is seen within kPollMs even
// while nothing arrives.
CURLcode run(CURL* easy, Transfer& t) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    // Both a failed creation and a failed add are reported as CURLE_OUT_OF_MEMORY, which outcomeOf
    // turns into kFailed.
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // This drains every queued message; a CURLMSG_DONE message carries the easy handle's final
        // result.
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        // Cancellation is checked here as well as in onProgress, so a cancel is seen even while
        // neither data nor progress calls arrive.
        if (t.request->cancel.cancelled()) {
            t.cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // This waits for socket activity for at most kPollMs, which bounds how late a cancel is
        // noticed.
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    // The easy handle is removed before the multi handle is cleaned up on return; perform cleans
    // up the easy handle itself.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// Order matters. Cancellation comes first, and refused and too-large come before the generic
// failure, because an aborting callback leaves libcurl with an error code that would otherwise
// read as kFailed. A completed transfer with status 404 gives kHttpStatus.
Outcome outcomeOf(CURLcode code, long status, const Transfer& t) {
    if (t.cancelled || code == CURLE_ABORTED_BY_CALLBACK) return Outcome::kCancelled;
    if (t.refused) return Outcome::kRefusedType;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return Outcome::kTooLarge;
    if (code == CURLE_OPERATION_TIMEDOUT) return Outcome::kTimedOut;
    if (code != CURLE_OK) return Outcome::kFailed;
    return status >= 200 && status < 300 ? Outcome::kOk : Outcome::kHttpStatus;
}

Response perform(const Request& request, std::string* memory, std::FILE* file) {
    initOnce();
    Response response;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "cannot create a transfer";
        return response;
    }
    CURL* c = easy.get();
    Transfer t;
    t.request = &request;
    t.curl = c;
    t.memory = memory;
    t.file = file;

    const std::string url = withQuery(request.url, request.query);
    // The buffer is zeroed so its first character tells, after the transfer, whether libcurl wrote
    // an error text. It stays alive until perform returns.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    // Stops libcurl from using signals for time-outs, which is required when transfers run on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Only an https start address restricts redirects to https; an http start may still redirect
    // to either scheme.
    const bool secureOnly = request.httpsRedirectsOnly && pathtext::startsWithNoCase(url, "https://");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secureOnly ? "https" : "http,https");
    if (request.tls12) curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // With maxRedirects 0 no redirect is followed, and the 3xx answer comes back as kHttpStatus.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // In libcurl, 0 means no limit, which is how the header's "0 = none" holds.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    if (request.stallSeconds > 0) {
        // The speed limit is kept at 1 byte per second or more.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, request.stallBytesPerSecond));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallSeconds));
    }
    // (A capped body that is kept must arrive first: the announced size does not refuse it.)
    if (request.maxBytes > 0 && !request.keepCappedBody)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    // Credentials are set only when either part is given. CURLAUTH_ANY lets libcurl pick the
    // method the server asks for, and UNRESTRICTED_AUTH 0 withholds the credentials from other
    // hosts after a redirect.
    if (!request.userName.empty() || !request.password.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, request.userName.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl decodes
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    // &t points into this stack frame, which stays valid through the transfer because run returns
    // before perform does.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Progress must be enabled for the transfer-info callback to be called, and that callback is
    // one of the places where cancellation is polled.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    curl_slist* headerList = nullptr;
    bool hasAccept = false;
    for (const std::string& h : request.headers) {
        // The caller's Accept header is found case-insensitively; the default Accept is added only
        // when there is none.
        hasAccept = hasAccept || pathtext::startsWithNoCase(h, "accept:");
        headerList = curl_slist_append(headerList, h.c_str());
    }
    if (!hasAccept) headerList = curl_slist_append(headerList, "Accept: */*");
    if (request.post) headerList = curl_slist_append(headerList, ("Content-Type: " + request.post->contentType).c_str());
    // libcurl does not copy the header list, so it is owned here until perform returns, after the
    // transfer.
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        // The size is given explicitly so the body is sent whole even if it contains zero bytes.
        // libcurl reads the data from the caller's Request during the transfer.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post->data.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.post->data.c_str());
    }

    const CURLcode code = run(c, t);
    // status stays 0 when no answer arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) response.contentType = type;
    char* finalUrl = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl) response.finalUrl = finalUrl;
    response.curlCode = static_cast<int>(code);
    response.outcome = outcomeOf(code, response.status, t);
    // A failed file write counts as kFailed, whatever code it caused.
    if (t.writeFailed) response.outcome = Outcome::kFailed;
    if (response.outcome != Outcome::kOk) {
        // Later assignments win: a specific reason replaces libcurl's text, and a non-2xx answer
        // is always described by its status.
        response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        if (t.writeFailed) response.error = "cannot write the downloaded data";
        if (t.tooLarge) response.error = "answer larger than " + std::to_string(request.maxBytes) + " bytes";
        if (t.refused) response.error = "refused content type " + response.contentType;
        if (t.cancelled) response.error = "cancelled";
        if (response.outcome == Outcome::kHttpStatus) response.error = "HTTP status " + std::to_string(response.status);
    }
    return response;
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::kOk: return "ok";
    case Outcome::kHttpStatus: return "HTTP error";
    case Outcome::kTooLarge: return "too large";
    case Outcome::kRefusedType: return "refused type";
    case Outcome::kCancelled: return "cancelled";
    case Outcome::kTimedOut: return "timed out";
    case Outcome::kFailed: return "failed";
    }
    // This is reached only for a value outside the listed enumerators.
    return "failed";
}

}  // namespace

Response fetch(const Request& request) {
    std::string body;
    Response response = perform(request, &body, nullptr);
    // Other outcomes discard whatever arrived; a capped body is kept only when the request asks
    // for it.
    if (response.outcome == Outcome::kOk || response.outcome == Outcome::kHttpStatus ||
        (response.outcome == Outcome::kTooLarge && request.keepCappedBody))
        response.body = std::move(body);
    return response;
}

Response download(const Request& request, std::FILE* file) {
    Response response = perform(request, nullptr, file);
    // A flush failure turns only a success into kFailed; an earlier failure keeps its own outcome
    // and text. The file stays open for the caller.
    if (std::fflush(file) != 0 && response.ok()) {
        response.outcome = Outcome::kFailed;
        response.error = "cannot write the downloaded data";
    }
    return response;
}

Response download(const Request& request, const std::string& path) {
    // "wb" creates or truncates the file, so after a failure it holds only what arrived during
    // this transfer.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        // A default Response already has outcome kFailed and status 0.
        Response response;
        response.error = "cannot create " + path;
        return response;
    }
    Response response = perform(request, nullptr, file);
    // A close failure is reported like the flush failure in the other overload; the file keeps any
    // partial data.
    if (std::fclose(file) != 0 && response.ok()) {
        response.outcome = Outcome::kFailed;
        response.error = "cannot write " + path;
    }
    return response;
}

std::string describe(const Request& request, const Response& response) {
    // The query is left out: it can carry an API key, which never goes into the log.
    const std::string where = request.url.substr(0, request.url.find('?'));
    // For example, a GET that ended with status 404 gives "GET <address>: HTTP error (404): HTTP
    // status 404"; the status part is left out when it is 0.
    std::string line = std::string(request.post ? "POST " : "GET ") + where + ": " + outcomeName(response.outcome);
    if (response.status) line += " (" + std::to_string(response.status) + ")";
    if (!response.error.empty()) line += ": " + response.error;
    return line;
}

}  // namespace net
