#include "tools/kura/kura_run_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

extern char** environ;

namespace kura::tool_test {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the built kura program with `arguments`, its environment extended by
// `environment`, standard output and error going to the files named, standard input coming
// from the file `inPath` when one is named; 0 when it could not.
pid_t SpawnKura(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const std::string& outPath, const std::string& errPath, const std::string& inPath = {}) {
  std::vector<std::string> argumentTexts = {KURA_EXECUTABLE};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  // The given entries replace inherited ones of the same name.
  std::vector<std::string> environmentTexts = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited(*entry);
    const std::string name = inherited.substr(0, inherited.find('=') + 1);
    if (std::none_of(environment.begin(), environment.end(),
                     [&](const std::string& given) { return given.starts_with(name); })) {
      environmentTexts.push_back(inherited);
    }
  }
  std::vector<char*> argv = Pointers(argumentTexts);
  std::vector<char*> envp = Pointers(environmentTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!inPath.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, KURA_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// The exit status of a process that ended (-1 when a signal ended it).
int Reap(pid_t pid) {
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// Runs it to its end, standard input from `inPath` when one is named.
TKuraRun RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::string& scratchDirectory, const std::string& inPath) {
  const std::string outPath = scratchDirectory + "/kura.out";
  const std::string errPath = scratchDirectory + "/kura.err";
  TKuraRun run;
  const pid_t pid = SpawnKura(arguments, environment, outPath, errPath, inPath);
  if (pid == 0) return run;
  run.status = Reap(pid);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

}  // namespace

TKuraRun RunKura(const std::vector<std::string>& arguments, const std::string& scratchDirectory,
                 const std::vector<std::string>& environment) {
  return RunToEnd(arguments, environment, scratchDirectory, {});
}

TKuraRun RunKuraWithInput(const std::vector<std::string>& arguments, const std::string& input,
                          const std::string& scratchDirectory) {
  const std::string inPath = scratchDirectory + "/kura.in";
  std::ofstream(inPath, std::ios::binary) << input;
  return RunToEnd(arguments, {}, scratchDirectory, inPath);
}

TKuraProcess::TKuraProcess(const std::vector<std::string>& arguments, const std::string& scratchDirectory)
    : errPath_(scratchDirectory + "/background.err"),
      pid_(SpawnKura(arguments, {}, scratchDirectory + "/background.out", errPath_)) {}

TKuraProcess::~TKuraProcess() { Kill(); }

bool TKuraProcess::Running() const {
  if (pid_ == 0) return false;
  // Looked at without reaping, so that Kill still waits for it.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void TKuraProcess::Kill() {
  if (pid_ == 0) return;
  ::kill(pid_, SIGKILL);
  Reap(pid_);
  pid_ = 0;
}

std::string TKuraProcess::Errors() const { return ReadText(errPath_); }

}  // namespace kura::tool_test
