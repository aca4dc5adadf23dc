#pragma once

#include <memory>

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace kura::browser_test {

// One application object of type TApplication (QCoreApplication, QApplication) for the
// whole test program, made before the first test and destroyed after the last: inside
// main, so that it goes before Qt's own globals. Register it with
// ::testing::AddGlobalTestEnvironment. Windows go to the offscreen platform unless
// QT_QPA_PLATFORM names another.
template <class TApplication>
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<TApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TApplication> application_;
};

}  // namespace kura::browser_test
