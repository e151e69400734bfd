// A test's own time zone (TZ), put back as it was when the object goes.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) { use(zone); }
    ~ScopedTimeZone() {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    void use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    const char* before_ = std::getenv("TZ");
    bool had_ = before_ != nullptr;
    std::string saved_ = before_ ? before_ : "";
};

}  // namespace testsupport
