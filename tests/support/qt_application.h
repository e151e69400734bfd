// Widget tests: one QApplication for the whole test program, and key strokes delivered the way
// the window system delivers them. Header only, so the support library itself needs no Qt;
// include it from test programs that link Qt Widgets and Qt Test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>
#include <string>

namespace testsupport {

// Made before the first test and gone before static destruction begins. A test program
// registers one, e.g. in a namespace-scope initialiser:
//   ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("history_tests"));
class QtApplication : public ::testing::Environment {
public:
    explicit QtApplication(std::string programName) : name_(std::move(programName)) {}
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {name_.data(), nullptr};
    std::unique_ptr<QApplication> app_;
};

// One key stroke to `target` as the window system delivers it: the shortcut check (window
// shortcuts included), the press and the release.
inline void sendKeyStroke(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

}  // namespace testsupport
