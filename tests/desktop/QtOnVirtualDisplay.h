#pragma once

// A fixture for the adapters that run inside this process's Qt application: one virtual X server and
// one QApplication on it for the whole suite, with a settings folder of the suite's own, and a
// connection of the test's own to the server to read the screen back with.

#include "VirtualDisplay.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qc::test {

class QtOnVirtualDisplay : public ::testing::Test {
protected:
    // Call from the suite's SetUpTestSuite; the settings folder's name starts with homePrefix.
    static void startDisplayAndApplication(const std::string& homePrefix);
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The Qt event loop's turns, each waiting for work.
    static void pump();

    static std::unique_ptr<VirtualDisplay> screen;
    static std::unique_ptr<QApplication> app;
    static std::filesystem::path home;
    xcb_connection_t* probe = nullptr;
};

} // namespace qc::test
