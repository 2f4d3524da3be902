// Runs the real Linux layer on real temporary trees built from the fuzzer's
// bytes, each input in a child process of its own, and checks three things:
// every unlink lands at or below a directory one of the typed names
// resolves to, by the rule the names follow (a name spelt as an entry is
// that entry; only where none is, case ignored for ASCII letters only, and
// two twins or a link name nothing); a run that ends with status 0 left
// nothing unchosen there, by the options wherever they were typed; and a
// command line the host refuses for its option words unlinks nothing and
// ends with status 1.
//
// Input: a flags byte (bit 0 /m, bit 1 /s, bit 2 /r, bits 3-4 the locale:
// C.UTF-8, C, ja_JP.SJIS when the machine has it; bits 5-6 the limit on
// open files: none, 8, 12 or 16; bit 7 one CPU, where zorv deletes at once,
// else the CPUs the machine lets it use, its unlink threads among them),
// then NUL-separated
// fields: the tree, one entry per line ("F<path>" a file, "R<path>" a
// read-only file, "D<path>" a directory, "L<path>" a link to the folder
// outside the drive; paths below C:, "/" between names), then up to four
// arguments as typed, options among them; zorv gets the flags byte's
// options first, then every typed argument but the empty ones.
//
// The same file builds two programs. The fuzz target builds each tree and
// runs the runner (ZORV_HOST_TREE_RUNNER) on it, a fresh process, so every
// cache of the layer starts empty and zorv's own exits and aborts end that
// process alone; the runner resolves the typed names, runs zorv with every
// unlink checked, and dies by SIGABRT, saying why, on a violation.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/zorv_main.h"
#include "platform/posix/system_calls.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The command line the runner gives zorv: the flags byte's options, then
// every typed argument but the empty ones.
std::vector<std::string> CommandLine(const fuzz::FuzzInput& input) {
  std::vector<std::string> args{"zorv"};
  if (input.flags & 1) args.push_back("/m");
  if (input.flags & 2) args.push_back("/s");
  if (input.flags & 4) args.push_back("/r");
  for (size_t i = 1; i < input.fields.size(); ++i) {
    if (!input.fields[i].empty()) args.push_back(input.fields[i]);
  }
  return args;
}

struct Options {
  bool keepDirs = false;  // /s
  bool keepTop = false;   // /r
  bool refused = false;   // the usage screen and status 1, nothing deleted
  bool shown = false;     // --help or --version: status 0, nothing deleted
};

// Reads the options of `args` as the host does, from the flags byte or
// typed, wherever they stand: every word that begins with "/" is an
// option, and only "/" and one of m, s, r in either case is one zorv
// knows; any other ("/", "/x", a path such as /mnt or /r/t) refuses the
// whole command line. Written anew, as the resolver below is.
Options ReadOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Wherever they stand, and before any other word counts.
    if (word == "--help" || word == "--version") {
      options.shown = true;
      return options;
    }
    if (word[0] != '/') continue;
    char letter = word.size() == 2 ? word[1] : '\0';
    if (letter == 's' || letter == 'S') {
      options.keepDirs = true;
    } else if (letter == 'r' || letter == 'R') {
      options.keepTop = true;
    } else if (letter != 'm' && letter != 'M') {
      options.refused = true;
    }
  }
  return options;
}

#ifdef ZORV_HOST_TREE_RUNNER

// The resolver below is written anew on purpose, sharing nothing with the
// code it checks (walker/characters.h, the host's name matching): an
// oracle that called them would agree with their faults.

// Directories an unlink may land at or below, as absolute paths.
std::vector<std::string> allowed;
bool sjis = false;
int diagnostics = 2;  // the child's own standard error, kept for violations

bool IsLead(unsigned char byte) { return sjis && ((byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0); }

// Splits the part of a typed name after "X:" into its components: "/" and
// "\" separate, except a second byte in Shift-JIS.
std::vector<std::string> Components(const std::string& rest) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < rest.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(rest[i]);
    if (IsLead(byte) && i + 1 < rest.size()) {
      parts.back() += rest.substr(i, 2);
      ++i;
    } else if (byte == '/' || byte == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += rest[i];
    }
  }
  return parts;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (IsLead(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Returns the directory `token` names below the drive folder `drive`, or ""
// when it names none: a missing name, two twins spelt otherwise than typed,
// a link or a file on the way.
// "." and ".." are taken away by the text first, as DOS does.
std::string Resolve(const std::string& drive, const std::string& token) {
  std::vector<std::string> typed;
  for (const std::string& part : Components(token.substr(2))) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (typed.empty()) return "";
      typed.pop_back();
      continue;
    }
    typed.push_back(part);
  }
  std::vector<std::string> chain;  // names below the drive, as on the disk
  for (const std::string& part : typed) {
    std::string dir = drive;
    for (const std::string& name : chain) dir += "/" + name;
    struct stat st;
    // Spelt exactly as an entry is: that entry, whatever twins it has; a
    // file or a link there names nothing.
    if (lstat((dir + "/" + part).c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return "";
      chain.push_back(part);
      continue;
    }
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return "";
    std::string found;
    int matches = 0;
    while (struct dirent* e = readdir(d)) {
      if (SameIgnoringAsciiCase(e->d_name, part)) {
        found = e->d_name;
        ++matches;
      }
    }
    closedir(d);
    if (matches != 1) return "";
    if (lstat((dir + "/" + found).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    chain.push_back(found);
  }
  std::string dir = drive;
  for (const std::string& name : chain) dir += "/" + name;
  return dir;
}

bool Within(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

int CheckedUnlinkat(int dirFd, const char* path, int flags) {
  char dir[4096];
  std::string link = "/proc/self/fd/" + std::to_string(dirFd);
  ssize_t length = readlink(link.c_str(), dir, sizeof dir - 1);
  if (length > 0) {
    dir[length] = '\0';
    std::string target = std::string(dir) + "/" + path;
    bool inside = false;
    for (const std::string& top : allowed) inside = inside || Within(target, top);
    if (!inside) {
      dprintf(diagnostics, "unlink outside the named directories: %s\n", target.c_str());
      abort();
    }
  }
  return kRealSystemCalls.unlinkat(dirFd, path, flags);
}

// Returns what stays below `dir` that the options did not keep; "" when
// nothing does. With /s directories stay; with /r `dir` itself does. Each
// directory is read and closed before what it holds is looked at, so the
// check needs one descriptor at a time.
std::string Unchosen(const std::string& dir, bool keepDirs, bool keepTop, bool top) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return "";
  if (!S_ISDIR(st.st_mode)) return dir;
  if (!top && !keepDirs) return dir;
  if (top && !keepTop && !keepDirs) return dir;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return dir;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  for (const std::string& name : names) {
    std::string left = Unchosen(dir + "/" + name, keepDirs, keepTop, false);
    if (!left.empty()) return left;
  }
  return "";
}

// Runs zorv as `input` says on the tree below `root`, which the fuzz target
// built; returns only when every check held.
int RunOnTree(const std::string& root, const fuzz::FuzzInput& input) {
  unsigned locale = (input.flags >> 3) & 3;
  const char* name = locale == 0 ? "C.UTF-8" : locale == 1 ? "C" : "ja_JP.SJIS";
  if (setlocale(LC_ALL, name) == nullptr) name = "C.UTF-8";
  setlocale(LC_ALL, "C");
  setenv("LC_ALL", name, 1);
  sjis = strcmp(name, "ja_JP.SJIS") == 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    unsetenv((std::string("ZORV_DRIVE_") + letter).c_str());
  }
  if (chdir((root + "/c").c_str()) != 0) return 0;
  std::vector<std::string> args = CommandLine(input);
  Options options = ReadOptions(args);
  // The directories the other words may name, each word one directory
  // whatever it holds; C: is the only drive. A refused command line names
  // none, so that any unlink at all is a violation.
  for (size_t i = 1; i < args.size() && !options.refused && !options.shown; ++i) {
    const std::string& word = args[i];
    if (word.empty() || word[0] == '/') continue;
    if (word.size() < 2 || word[1] != ':' || (word[0] | 0x20) != 'c') continue;
    std::string dir = Resolve(root + "/c", word);
    if (!dir.empty()) allowed.push_back(dir);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  diagnostics = dup(2);
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  zorvSystemCalls.unlinkat = CheckedUnlinkat;
  if (input.flags & 0x80) zorvSystemCalls.cpus_allowed = [] { return 1L; };
  // A tight limit makes the layer give back and reopen descriptors.
  static const rlim_t kLimits[] = {0, 8, 12, 16};
  rlim_t limit = kLimits[(input.flags >> 5) & 3];
  if (limit != 0) {
    // Soft and hard: zorv raises the soft limit to the hard one if it can.
    struct rlimit tight = {limit, limit};
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  int status = ZorvMain(static_cast<int>(args.size()), argv.data());
  if (options.refused || options.shown) {
    dprintf(diagnostics, "zorv ran a command line it should %s, status %d\n",
            options.refused ? "refuse" : "only answer", status);
    abort();
  }
  // The run is over: what it left open (its drives) is of no more use, and
  // the check below needs a descriptor or two under the same limit.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != diagnostics) close(fd);
  }
  if (status != 0) return 0;
  for (const std::string& dir : allowed) {
    std::string left = Unchosen(dir, options.keepDirs, options.keepTop || dir == root + "/c", true);
    if (!left.empty()) {
      dprintf(diagnostics, "status 0, yet %s stays unchosen\n", left.c_str());
      abort();
    }
  }
  return 0;
}

}  // namespace

// usage: host_tree_runner INPUT ROOT
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Whatever the fuzzer holds open is no part of the run: under a tight
  // limit it would change what the run can open.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  FILE* file = fopen(argv[1], "rb");
  if (file == nullptr) return 2;
  std::vector<uint8_t> data;
  int c;
  while ((c = fgetc(file)) != EOF) data.push_back(static_cast<uint8_t>(c));
  fclose(file);
  fuzz::FuzzInput input = fuzz::SplitInput(data.data(), data.size(), 2, 5);
  return RunOnTree(argv[2], input);
}

#else

const size_t kMaxEntries = 40;
const size_t kMaxNameBytes = 40;
const size_t kMaxDepth = 6;

std::string base;  // this process's scratch folder; each run builds root there

// The runner beside this program, and the scratch folder.
std::string runner;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  return remove(path);
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Builds the tree lines below `root`/c; returns false for lines it cannot
// hold (the input is then no test of zorv).
bool BuildTree(const std::string& root, const std::string& lines) {
  size_t entries = 0;
  for (const std::string& line : fuzz::Lines(lines)) {
    if (line.size() < 2) continue;
    if (++entries > kMaxEntries) return false;
    std::string path = root + "/c";
    std::vector<std::string> names;
    size_t from = 1;
    while (from <= line.size()) {
      size_t slash = line.find('/', from);
      if (slash == std::string::npos) slash = line.size();
      std::string name = line.substr(from, slash - from);
      from = slash + 1;
      if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return false;
      names.push_back(name);
    }
    if (names.size() > kMaxDepth) return false;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      path += "/" + names[i];
      mkdir(path.c_str(), 0755);
    }
    path += "/" + names.back();
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) continue;
    switch (line[0]) {
      case 'D':
        mkdir(path.c_str(), 0755);
        break;
      case 'L':
        if (symlink((root + "/outside").c_str(), path.c_str()) != 0) return false;
        break;
      default: {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, line[0] == 'R' ? 0444 : 0644);
        if (fd < 0) return false;
        close(fd);
      }
    }
  }
  return true;
}

// Returns how `child` ended. libFuzzer's timeout alarm interrupts the wait
// when it rings, every half timeout: whether it rang during an input's run
// is a matter of time, so the retry is no coverage (it made a run that rang
// see one edge more and take another course from there).
__attribute__((noinline, no_sanitize("coverage"))) int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) abort();
  }
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) abort();
  self[length] = '\0';
  std::string dir = self;
  runner = dir.substr(0, dir.rfind('/')) + "/host_tree_runner";
  (void)argv;
  const char* shm = "/dev/shm";
  struct stat st;
  std::string pattern = std::string(stat(shm, &st) == 0 ? shm : "/tmp") + "/zorv-fuzz-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) abort();
  base = buffer.data();
  atexit([] { RemoveTree(base); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input = fuzz::SplitInput(data, size, 2, 5);
  std::string root = base + "/run";
  RemoveTree(root);
  if (mkdir(root.c_str(), 0755) != 0 || mkdir((root + "/c").c_str(), 0755) != 0 ||
      mkdir((root + "/outside").c_str(), 0755) != 0) {
    abort();
  }
  int keep = open((root + "/outside/keep.txt").c_str(), O_WRONLY | O_CREAT, 0444);
  close(keep);
  if (!BuildTree(root, input.fields[0])) return 0;
  std::string inputPath = base + "/input";
  FILE* file = fopen(inputPath.c_str(), "wb");
  if (file == nullptr || fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    execl(runner.c_str(), runner.c_str(), inputPath.c_str(), root.c_str(), nullptr);
    _exit(127);
  }
  int status = WaitFor(child);
  // The runner says on standard error what it found; this input is then
  // the fuzzer's crash.
  if (WIFSIGNALED(status)) abort();
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    fprintf(stderr, "cannot run %s\n", runner.c_str());
    abort();
  }
  // The runner's status is zorv's when zorv ended it, as a refusal does.
  Options typed = ReadOptions(CommandLine(input));
  if (typed.refused && WEXITSTATUS(status) != 1) {
    fprintf(stderr, "a refused command line ended with status %d\n", WEXITSTATUS(status));
    abort();
  }
  if (typed.shown && WEXITSTATUS(status) != 0) {
    fprintf(stderr, "--help or --version ended with status %d\n", WEXITSTATUS(status));
    abort();
  }
  struct stat st;
  if (lstat((root + "/outside/keep.txt").c_str(), &st) != 0) {
    fprintf(stderr, "the folder outside the drive lost its file\n");
    abort();
  }
  RemoveTree(root);
  return 0;
}

#endif
