#pragma once

#include <chrono>
#include <functional>

#include "platform/browser/qt_test_application.h"

// Test support for code that talks HTTP through Qt. Linking it gives the test program one
// QCoreApplication (a TApplicationEnvironment).
namespace kura::browser_test {

// Processes events (waiting for them) until `done` holds or `limit` has passed; returns
// done(). The limit only keeps a broken test from hanging; it measures nothing.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kura::browser_test
