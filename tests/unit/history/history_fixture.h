// History tests run against a real database file in a temporary folder and read what the
// program says from a speech log, started once for the whole test program.
#pragma once

#include "storage/database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace historytest {

// The announcements made since the previous call, as "i:text" (interrupting) or "-:text".
std::vector<std::string> takeSpoken();

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        takeSpoken();
        ASSERT_TRUE(db::OpenDatabaseAt(dir.file("Vireon.db")));
    }
    void TearDown() override { db::CloseDatabase(); }

    testsupport::TempDir dir;
};

}  // namespace historytest
