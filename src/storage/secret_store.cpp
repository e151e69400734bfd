#include "storage/secret_store.h"

#include "platform/owned_threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include <libsecret/secret.h>

#include "platform/logger.h"

namespace storage::secrets {
namespace {

using namespace std::chrono_literals;

// A call gets this long; then it is cancelled and gets the grace period to return.
constexpr auto kDeadline = 800ms;
constexpr auto kGrace = 200ms;

std::atomic<bool> unavailable{false};

void markUnavailable() {
    if (!unavailable.exchange(true))
        logger::log("SECRETS", "No Secret Service answered; credentials are kept for this session only");
}

const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.vireon.Vireon",
        SECRET_SCHEMA_NONE,
        {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Whether a session bus can be reached without starting one: GLib would otherwise try to
// autolaunch a bus, which is slow at best.
bool sessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The outcome of one libsecret call made on the helper thread.
struct Outcome {
    bool answered = false;  // the service replied (successfully or with "not found")
    bool found = false;
    std::string value;
};

struct Call {
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
    Outcome outcome;
    GCancellable* cancellable = g_cancellable_new();
    ~Call() { g_object_unref(cancellable); }
};

// Connects to the session bus first so that connecting is cancellable too, and so that
// losing the bus later does not end the program (GLib's default for bus connections).
bool connectBus(GCancellable* cancellable) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    return true;
}

// Runs `work` on a helper thread; returns its outcome, or nothing when the deadline passed
// (the service is then treated as unavailable for the rest of the run).
Outcome runBounded(std::function<Outcome(GCancellable*)> work) {
    if (unavailable) return {};
    if (!sessionBusConfigured()) {
        markUnavailable();
        return {};
    }
    auto call = std::make_shared<Call>();
    const bool started = threads::start(
        threads::Kind::kKeyring,
        [call, work = std::move(work)] {
            Outcome o = connectBus(call->cancellable) ? work(call->cancellable) : Outcome{};
            std::lock_guard<std::mutex> g(call->lock);
            call->outcome = std::move(o);
            call->done = true;
            call->doneSignal.notify_all();
        },
        [call] { g_cancellable_cancel(call->cancellable); });
    // Not at all once the program's threads have stopped (the very end of exit).
    if (!started) return {};

    std::unique_lock<std::mutex> g(call->lock);
    if (!call->doneSignal.wait_for(g, kDeadline, [&] { return call->done; })) {
        g_cancellable_cancel(call->cancellable);
        call->doneSignal.wait_for(g, kGrace, [&] { return call->done; });
    }
    if (!call->done || !call->outcome.answered) {
        markUnavailable();
        return {};
    }
    return call->outcome;
}

}  // namespace

Lookup lookup(const std::string& name) {
    Outcome o = runBounded([name](GCancellable* cancellable) {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), cancellable, &error, "setting", name.c_str(), nullptr);
        Outcome r;
        r.answered = error == nullptr;
        g_clear_error(&error);
        if (secret) {
            r.found = true;
            r.value = secret;
            secret_password_free(secret);
        }
        return r;
    });
    if (!o.answered) return {Status::Unavailable, {}};
    if (!o.found) return {Status::NotFound, {}};
    return {Status::Found, std::move(o.value)};
}

bool store(const std::string& name, const std::string& value) {
    const std::string label = "Vireon: " + name;
    return runBounded([name, value, label](GCancellable* cancellable) {
               GError* error = nullptr;
               const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                              value.c_str(), cancellable, &error, "setting",
                                                              name.c_str(), nullptr);
               Outcome r;
               r.answered = ok && error == nullptr;
               g_clear_error(&error);
               return r;
           })
        .answered;
}

bool erase(const std::string& name) {
    return runBounded([name](GCancellable* cancellable) {
               GError* error = nullptr;
               secret_password_clear_sync(schema(), cancellable, &error, "setting", name.c_str(), nullptr);
               Outcome r;
               r.answered = error == nullptr;
               g_clear_error(&error);
               return r;
           })
        .answered;
}

void resetForTests() { unavailable = false; }

}  // namespace storage::secrets
