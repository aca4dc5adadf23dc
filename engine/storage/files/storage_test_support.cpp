/*
 * Test helpers for the storage engine: a scratch directory that removes itself, a child process
 * driven over two pipes one text line at a time, a bundle of the services an engine file needs,
 * and byte utilities that make, read back and replace file contents. THelperProcess is usable from
 * construction on. Its destructor closes both pipes and then reaps the child, so it still does its
 * work after Kill.
 */
#include "engine/storage/files/storage_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/storage/files/file_paths.h"

extern char** environ;

namespace kura::storage_test {
namespace {

// Owns a pipe's two descriptors until they are handed over.
struct TPipe {
  // Index 0 is the read end and 1 the write end; -1 marks an end already handed over.
  int ends[2] = {-1, -1};
  TPipe() {
    // Both ends are close-on-exec, so the spawned helper keeps only the copies the file actions
    // place on its stdin and stdout, because dup2 copies do not carry that flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  ~TPipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  // Returns the descriptor and leaves -1 behind, so the destructor will not close what the caller
  // now owns.
  int Take(int index) { return std::exchange(ends[index], -1); }
};

// Owns posix_spawn file actions.
struct TSpawnActions {
  posix_spawn_file_actions_t actions{};
  TSpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~TSpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

TTempDirectory::TTempDirectory(const std::string& parent) {
  // mkdtemp replaces the six trailing X characters in place, so the pattern must be a writable
  // buffer; afterwards it holds the created path.
  std::string pattern = (parent.empty() ? TemporaryDirectory() : parent + "/") + "kura_storage_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TTempDirectory::~TTempDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

THelperProcess::THelperProcess(const std::string& program) {
  TPipe input;
  TPipe output;
  TSpawnActions spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, input.ends[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, output.ends[1], STDOUT_FILENO);
  std::string argument = program;
  char* const arguments[] = {argument.data(), nullptr};
  // The program path is used as given, and the child gets this process's environment.
  const int result = ::posix_spawn(&pid_, program.c_str(), &spawn.actions, nullptr, arguments, environ);
  if (result != 0) throw std::system_error(result, std::generic_category(), "posix_spawn");
  // The parent keeps only the write end of input and the read end of output, and the TPipe
  // destructors close the other two here. The helper therefore sees end of input once toHelper_ is
  // closed, and ReadLine sees end of output once the helper exits.
  toHelper_ = input.Take(1);
  fromHelper_ = output.Take(0);
}

THelperProcess::~THelperProcess() {
  ::close(toHelper_);
  ::close(fromHelper_);
  int status = 0;
  // Closing toHelper_ first lets a helper that loops on its input reach end of file and exit; the
  // wait is retried only when a signal interrupts it.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string THelperProcess::Ask(const std::string& command) {
  Send(command);
  return ReadLine();
}

void THelperProcess::Send(const std::string& command) {
  const std::string line = command + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t count = ::write(toHelper_, line.data() + sent, line.size() - sent);
    // After a short write the loop resumes at the first unsent byte; an interrupted write is
    // retried.
    if (count < 0 && errno == EINTR) continue;
    // On any other failure, or a write of zero bytes, the rest of the line is dropped without an
    // error.
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

void THelperProcess::Kill() { ::kill(pid_, SIGKILL); }

std::string THelperProcess::ReadLine() {
  std::string answer;
  for (char next = 0;;) {
    // Reads one byte at a time so nothing past the newline is consumed, and the next ReadLine
    // starts on the next line.
    const ssize_t count = ::read(fromHelper_, &next, 1);
    if (count < 0 && errno == EINTR) continue;
    // End of output or a read error ends the line early, which is how a departed helper yields an
    // empty or partial answer; the newline itself is not kept.
    if (count <= 0 || next == '\n') break;
    answer += next;
  }
  return answer;
}

std::unique_ptr<TEngineFile> TFileServices::View(std::string_view name, bool inMemory) {
  // The view shares this object's registry, error reporting and compression hooks, and is only
  // named and configured here, not opened.
  auto view = std::make_unique<TEngineFile>(registry, errors, compression);
  view->SetFileName(name);
  view->SetInMemory(inMemory);
  return view;
}

std::vector<std::uint8_t> SampleBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t state = seed;
  // Positions that skip the noise carry the letter for i / 7 modulo 26: i from 0 to 6 give 'a', 7
  // to 13 give 'b', and i 182 wraps back to 'a'.
  for (std::size_t i = 0; i < count; ++i) {
    // A linear congruential step; unsigned overflow wraps modulo 2^32, so a given seed always
    // yields the same bytes.
    state = state * 1103515245u + 12345u;
    // Runs of letters with some noise: zlib shrinks them without making them trivial.
    bytes[i] = (state >> 16) % 4 == 0 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>('a' + i / 7 % 26);
  }
  return bytes;
}

std::vector<std::uint8_t> ReadAll(TEngineFile& file) {
  // The buffer is sized from GetSize before the seek, so the read asks for exactly the current
  // length from position 0.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
  file.SeekTo(TSeekOrigin::soBeginning, 0);
  file.ReadBuffer(bytes);
  return bytes;
}

void ReplaceContents(TEngineFile& file, const std::vector<std::uint8_t>& bytes) {
  file.SeekTo(TSeekOrigin::soBeginning, 0);
  file.WriteBuffer({});
  file.WriteBuffer(bytes);
}

}  // namespace kura::storage_test
