#include "platform/browser/browser_test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace kura::browser_test {
namespace {

// Qt's network classes need an application object; one for the whole test program, living
// inside main so that it goes before Qt's own globals.
class TCoreApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCoreApplicationEnvironment);

}  // namespace

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Its expiry wakes the wait below even when nothing else happens.
  QTimer limitTimer;
  limitTimer.setSingleShot(true);
  limitTimer.start(limit);
  while (!done() && limitTimer.isActive()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
}

}  // namespace kura::browser_test
