// A fresh database file in a temporary folder for each test, opened through the module under
// test, with a settable clock so that "now" is known.
#pragma once

#include "storage/database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dbtest {

inline std::int64_t fakeTime = 1'700'000'000;
inline std::int64_t fakeNow() { return fakeTime; }

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeTime = 1'700'000'000;
        db::setClock(&fakeNow);
        ASSERT_TRUE(db::OpenDatabaseAt(file));
    }
    void TearDown() override {
        db::CloseDatabase();
        db::setClock(nullptr);
    }

    testsupport::TempDir dir;
    std::string file = dir.file("Vireon.db");
};

}  // namespace dbtest
