// Releasing the start-up pages: the resident file pages fall, and everything the loader wrote
// (relocated tables made read-only afterwards, data written since) keeps its contents, in this
// program and in the libraries it calls.
#include "platform/startup_pages.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Relocated at load (a position-independent program stores these addresses in a segment made
// read-only once relocated), and written after load.
const char* const kNames[] = {"first", "second", "third"};
double (*const kCosine)(double) = &std::cos;
int written = 41;

long residentFileKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssFile:", 0) == 0) return std::stol(line.substr(8));
    return -1;
}

TEST(StartupPages, ResidentFilePagesFallAndWhatWasWrittenStays) {
    ++written;
    const long before = residentFileKb();
    ASSERT_GT(before, 0);
    EXPECT_GT(memory::releaseStartupPages(), 0u);
    EXPECT_LT(residentFileKb(), before);

    EXPECT_EQ(written, 42);
    EXPECT_STREQ(kNames[1], "second");
    EXPECT_DOUBLE_EQ(kCosine(0.0), 1.0);
    // Virtual calls, locale facets and the unwinder of the C++ library; a Qt call.
    std::ostringstream out;
    out << 1.5 << ' ' << 42;
    EXPECT_EQ(out.str(), "1.5 42");
    EXPECT_THROW((void)std::stoi("not a number"), std::invalid_argument);
    EXPECT_EQ(QString::number(255, 16).toUpper().toStdString(), "FF");
    // A second release finds the pages already gone and harms nothing.
    memory::releaseStartupPages();
    EXPECT_STREQ(kNames[2], "third");
}

}  // namespace
