/*
 * Move-only owner of one descriptor. Moving hands the number over and leaves -1 behind, and Reset,
 * move assignment and destruction close any descriptor still held.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace kura {

// Owns one file descriptor and closes it on every path.
class TUniqueFd {
 public:
  TUniqueFd() noexcept = default;
  explicit TUniqueFd(int fd) noexcept : fd_(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    // The self check keeps a self move from closing the descriptor it still holds.
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  ~TUniqueFd() { Reset(); }

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  // Closes the held descriptor, if any, before adopting fd.
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace kura
