// A clean settings world for one test: a portable folder of its own, no desktop session bus
// (so no real keyring is ever touched), a default record.
#pragma once

#include "platform/paths.h"
#include "storage/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        paths::resetForTests();
        storage::resetSettingsForTests();
    }
    void TearDown() override {
        ::unsetenv("VIREON_PORTABLE_DIR");
        paths::resetForTests();
        storage::resetSettingsForTests();
    }

    std::string iniPath() const { return dir.file("Vireon.ini"); }
    void writeIni(const std::string& text) const { dir.write("Vireon.ini", text); }
    std::string readIni() const { return testsupport::readFile(iniPath()); }

    testsupport::TempDir dir;
};
