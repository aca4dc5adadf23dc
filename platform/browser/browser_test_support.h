#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Test support for code that talks HTTP through Qt. Linking it gives the test program one
// QCoreApplication (a TApplicationEnvironment).
namespace kura::browser_test {

// One application object of type TApplication (QCoreApplication, QApplication) for the
// whole test program, made before the first test and destroyed after the last: inside
// main, so that it goes before Qt's own globals. Register it with
// ::testing::AddGlobalTestEnvironment.
template <class TApplication>
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<TApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TApplication> application_;
};

// Processes events (waiting for them) until `done` holds or `limit` has passed; returns
// done(). The limit only keeps a broken test from hanging; it measures nothing.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kura::browser_test
