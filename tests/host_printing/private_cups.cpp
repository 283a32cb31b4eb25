/*
 * Runs a throwaway cupsd for the test process and manages its queues and jobs. The constructor
 * creates a temporary folder and sets the environment that leads libcups and the command-line
 * tools to it; start() writes the configuration there, forks the server and waits until it accepts
 * a connection. Queue changes run tools such as lpadmin or send an IPP request, and printers made
 * by addPrinter print to files in the folder. Job queries ask the server afresh through
 * forEachJob. The destructor stops the server before deleting the folder.
 */
#include "tests/host_printing/private_cups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/test_util.h"

// Handed to posix_spawn in run(), so the tools inherit the CUPS_SERVER set by the constructor and
// reach the private server.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The environment is fixed before main(): libcups reads it once per thread.
const bool kEnvironmentReady = (PrivateCups::instance(), true);

// The sbin folders are searched explicitly because a normal user's PATH may lack them. The bare
// name is a last resort: neither execl nor posix_spawn looks it up in PATH.
std::string findProgram(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const fs::path p = fs::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return name;
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

PrivateCups& PrivateCups::instance() {
  static PrivateCups cups;
  return cups;
}

PrivateCups::PrivateCups() {
  (void)kEnvironmentReady;
  std::string pattern = (fs::temp_directory_path() / "stickora-cups-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    why_ = "no temporary folder";
    return;
  }
  dir_ = pattern;
  // cupsd runs its filters as lp: the folder must be reachable for them.
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "out", "home"}) fs::create_directories(dir_ / sub);
  // A value starting with a slash makes libcups use a Unix socket, so no TCP port is taken. It
  // must match the Listen line written by start().
  setenv("CUPS_SERVER", (dir_ / "cups.sock").c_str(), 1);
  setenv("CUPS_SERVERROOT", dir_.c_str(), 1);
  setenv("HOME", (dir_ / "home").c_str(), 1);
  // Papers then carry their English names ("A4", "US Letter").
  setenv("LANG", "en_US.UTF-8", 1);
  // Either variable would name a default printer for this user, ahead of the server default that
  // the tests set.
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

PrivateCups::~PrivateCups() {
  stop();
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

bool PrivateCups::start() {
  if (pid_ > 0) return true;
  if (dir_.empty()) return false;
  const bool root = geteuid() == 0;
  std::string user = "lp", group = "lp";
  if (!root) {
    // Without root the server cannot change user; it runs its filters as us.
    if (const passwd* pw = getpwuid(geteuid())) user = pw->pw_name;
    if (const struct group* gr = getgrgid(getegid())) group = gr->gr_name;
  }
  // Under root the filters run as lp, so these folders get group lp and mode 0775 to let them
  // write; the owner stays root.
  if (root) {
    if (const struct group* lp = getgrnam("lp")) {
      for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "out"}) {
        const fs::path p = dir_ / sub;
        if (chown(p.c_str(), 0, lp->gr_gid) == 0) chmod(p.c_str(), 0775);
      }
    }
  }
  const std::string d = dir_.string();
  writeFile(dir_ / "cupsd.conf",
            "Listen " + d + "/cups.sock\n"
            "LogLevel info\n"
            "Browsing No\n"
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
  writeFile(dir_ / "cups-files.conf",
            "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d + "/spool/tmp\nCacheDir " + d +
                "/cache\nStateDir " + d + "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
                "/log/access_log\nPageLog " + d + "/log/page_log\nFileDevice Yes\nUser " + user + "\nGroup " + group +
                "\nSystemGroup " + (root ? std::string("root") : group) + "\n");

  // Paths are built before the fork, so the child has only system calls left to make before it
  // becomes cupsd.
  const std::string cupsd = findProgram("cupsd");
  const std::string conf = (dir_ / "cupsd.conf").string(), files = (dir_ / "cups-files.conf").string();
  const std::string log = (dir_ / "log" / "cupsd.out").string();
  const pid_t pid = fork();
  if (pid < 0) {
    why_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The server goes with the test process, even when that one crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // The -f flag keeps cupsd in the foreground, so pid_ remains the server's own process. If exec
    // fails, _exit skips the static destructors, which would delete the parent's folder.
    execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testutil::kRealWorkMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // An early exit is reaped here and pid_ cleared, so stop() won't signal a process that is gone
    // and a later start() can try again.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      std::ifstream in(log);
      why_ = "cupsd ended at start: " + std::string(std::istreambuf_iterator<char>(in), {});
      return false;
    }
    if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000,
                                    nullptr)) {
      httpClose(http);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why_ = "cupsd did not answer";
  stop();
  return false;
}

void PrivateCups::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Allows about 5 seconds (100 waits of 50 ms) for a normal shutdown.
  for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // If the loop already reaped the server, waitpid now returns -1 rather than 0, so SIGKILL goes
  // only to one still running.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = 0;
}

bool PrivateCups::run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (dir_ / "log" / "tools.out").string();
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const std::string program = findProgram(argv.front());
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PrivateCups::addPrinter(const std::string& name, const std::string& description, const std::string& ppd) {
  if (!start()) return false;
  const std::string driver =
      ppd.empty() ? (testutil::sourceDir() / "tests/host_printing/fixture/stickora_test.ppd").string() : ppd;
  // The -E must come after -p: there it enables the queue and accepts jobs, while before it would
  // ask for encryption.
  std::vector<std::string> args = {"lpadmin", "-p", name, "-E", "-v", "file://" + outputFile(name).string(), "-P",
                                   driver};
  if (!description.empty()) args.insert(args.end(), {"-D", description});
  return run(args);
}

bool PrivateCups::removeAllPrinters() {
  if (!start()) return false;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // A queue with saved instances is listed once per instance; the set keeps its name once, so it
  // isn't deleted twice.
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) names.insert(dests[i].name);
  cupsFreeDests(count, dests);
  bool ok = true;
  // run() stands first so that the remaining printers are still removed after one fails.
  for (const auto& name : names) ok = run({"lpadmin", "-x", name}) && ok;
  return ok;
}

bool PrivateCups::setServerDefault(const std::string& name) { return run({"lpadmin", "-d", name}); }

bool PrivateCups::pause(const std::string& name) { return run({"cupsdisable", name}); }

bool PrivateCups::reject(const std::string& name) { return run({"cupsreject", name}); }

bool PrivateCups::setOffline(const std::string& name) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "offline-report");
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
  // IPP success codes run from 0 to this one, so a substituted or conflicting attribute still
  // counts as success.
  return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

// Defaults can lie in the user's home or in the server root, so both files go. A missing file is
// no error.
void PrivateCups::resetUserDefaults() {
  std::error_code ignored;
  fs::remove(dir_ / "home" / ".cups" / "lpoptions", ignored);
  fs::remove(dir_ / "lpoptions", ignored);
}

fs::path PrivateCups::outputFile(const std::string& printer) const { return dir_ / "out" / (printer + ".pdf"); }

namespace {

// Visits jobs of all users, printers and states. The job's strings are freed after the loop, so f
// must copy what it keeps. A failed query visits nothing.
template <typename F>
void forEachJob(F&& f) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) f(jobs[i]);
  cupsFreeJobs(count, jobs);
}

}  // namespace

int PrivateCups::lastJobId() const {
  int last = 0;
  forEachJob([&](const cups_job_t& job) { last = std::max(last, job.id); });
  return last;
}

bool PrivateCups::waitForJob(int id, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    bool found = false;
    forEachJob([&](const cups_job_t& job) {
      if (job.id == id) found = true, state = job.state;
    });
    // Completed is tested first because its value, 9, also passes the next check, which catches
    // stopped (6), canceled (7) and aborted (8). A job not listed yet is polled until the
    // deadline.
    if (found && state == IPP_JSTATE_COMPLETED) return true;
    if (found && state >= IPP_JSTATE_STOPPED) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string PrivateCups::jobTitle(int id) const {
  std::string title;
  forEachJob([&](const cups_job_t& job) {
    if (job.id == id && job.title) title = job.title;
  });
  return title;
}

// The bound is exclusive, so lastJobId() taken before a print fits as afterId: with 7, jobs 8 and
// 9 on this printer give 2.
int PrivateCups::jobsSince(const std::string& printer, int afterId) const {
  int n = 0;
  forEachJob([&](const cups_job_t& job) {
    if (job.id > afterId && job.dest && printer == job.dest) ++n;
  });
  return n;
}
