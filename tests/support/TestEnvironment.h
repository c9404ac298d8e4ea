#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>

namespace vantle::test {

// Points HOME and the XDG folders at a new temporary folder before anything
// reads them, so that no test touches the real user's files.
void isolateProcessHome();
QString processHome();

// Code that must run before the QApplication exists (scheme registration).
void addBeforeApplicationHook(std::function<void()> hook);
void runBeforeApplicationHooks();

// Gives every test a fresh Documents, data and config folder (AppPaths) and
// reopens the settings suites there.
class FreshFoldersListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &info) override;
    void OnTestEnd(const ::testing::TestInfo &info) override;
};

// The home folder of the running test.
QString testHome();

} // namespace vantle::test
