#include "platform/browser/browser_test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kura::browser_test {
namespace {

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment<QCoreApplication>);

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
