#include "tests/support/runner.h"

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace memvol {
namespace {

// This process writes requests here and reads the replies here; -1 until
// the runner starts.
int runnerRequests = -1;
int runnerReplies = -1;

[[noreturn]] void Broken(const char* what) {
  fprintf(stderr, "RunZorv: %s (errno %d)\n", what, errno);
  abort();
}

bool ReadExactly(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Returns everything `fd` delivers up to its end.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// A message is its size, then its bytes.
bool WriteMessage(int fd, const std::string& message) {
  uint64_t size = message.size();
  return WriteAll(fd, &size, sizeof size) && WriteAll(fd, message.data(), message.size());
}

bool ReadMessage(int fd, std::string* message) {
  uint64_t size;
  if (!ReadExactly(fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
  message->assign(size, '\0');
  return ReadExactly(fd, &(*message)[0], size);
}

// The runner's loop: one child per request; the reply is how the child
// ended, then its report. Ends when the test process closes its end.
[[noreturn]] void ServeRuns(int requests, int replies) {
  std::string request;
  while (ReadMessage(requests, &request)) {
    int report[2];
    if (pipe(report) != 0) _exit(4);
    pid_t runner = getpid();
    pid_t child = fork();
    if (child < 0) _exit(5);
    if (child == 0) {
      close(report[0]);
      close(requests);
      close(replies);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != runner) _exit(1);
      RunChild(request, report[1]);
    }
    close(report[1]);
    std::string bytes = ReadAll(report[0]);
    close(report[0]);
    int wait = 0;
    while (waitpid(child, &wait, 0) < 0) {
      if (errno != EINTR) _exit(6);
    }
    int32_t ended = wait;
    std::string reply(reinterpret_cast<const char*>(&ended), sizeof ended);
    if (!WriteMessage(replies, reply + bytes)) _exit(7);
  }
  _exit(0);
}

void StartRunner() {
  if (runnerRequests >= 0) return;
  int requests[2];
  int replies[2];
  if (pipe(requests) != 0 || pipe(replies) != 0) Broken("no pipe for the runner");
  fflush(nullptr);
  pid_t parent = getpid();
  pid_t runner = fork();
  if (runner < 0) Broken("no runner process");
  if (runner == 0) {
    close(requests[1]);
    close(replies[0]);
    // A test process killed by a timeout takes the runner along, and the
    // runner its child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    ServeRuns(requests[0], replies[1]);
  }
  close(requests[0]);
  close(replies[1]);
  runnerRequests = requests[1];
  runnerReplies = replies[0];
}

// Before main, while the process is small.
__attribute__((constructor)) void StartRunnerEarly() { StartRunner(); }

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void RunInChild(const std::string& request, int* waitStatus, std::string* report) {
  StartRunner();
  std::string reply;
  if (!WriteMessage(runnerRequests, request) || !ReadMessage(runnerReplies, &reply) ||
      reply.size() < sizeof(int32_t)) {
    Broken("the runner is gone");
  }
  int32_t ended;
  memcpy(&ended, reply.data(), sizeof ended);
  *waitStatus = ended;
  *report = reply.substr(sizeof ended);
}

}  // namespace memvol
