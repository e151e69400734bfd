// A function that a lower layer calls and a higher one installs at start (the shell wires
// them). Calling one that was never installed is a wiring fault: it is logged and thrown
// (std::logic_error) with the hook's name, never skipped, so a test that forgets one fails
// where it happens instead of passing with a step silently missing.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace wiring {

[[noreturn]] void missingHook(const char* name);

template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> {
public:
    explicit Hook(const char* name) : name_(name) {}
    Hook(const Hook&) = default;
    Hook& operator=(const Hook&) = default;
    // Installs `f` (an empty function uninstalls); the name stays.
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, Hook>)
    Hook& operator=(F&& f) {
        fn_ = std::forward<F>(f);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    R operator()(Args... args) const {
        if (!fn_) missingHook(name_);
        return fn_(std::forward<Args>(args)...);
    }

private:
    const char* name_;
    std::function<R(Args...)> fn_;
};

}  // namespace wiring
