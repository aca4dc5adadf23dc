#pragma once

#include <chrono>
#include <functional>

// Test support for code that talks HTTP through Qt. Linking it gives the test program one
// QCoreApplication, made before the first test and destroyed after the last.
namespace kura::browser_test {

// Processes events (waiting for them) until `done` holds or `limit` has passed; returns
// done(). The limit only keeps a broken test from hanging; it measures nothing.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kura::browser_test
