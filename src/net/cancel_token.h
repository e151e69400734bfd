// A flag that one thread sets and a running request sees: copies share the flag, so the UI
// thread keeps one copy and hands the other to the worker that makes the request.
#pragma once

#include <atomic>
#include <memory>

namespace net {

class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace net
