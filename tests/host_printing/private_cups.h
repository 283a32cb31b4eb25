// A private CUPS server for the printing tests: its own configuration,
// socket, spool and user defaults in a temporary folder, printers on file
// devices; the machine's CUPS and the user's lpoptions are never touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

class PrivateCups {
 public:
  // The one server of this test process. Its folder and the environment
  // (CUPS_SERVER, CUPS_SERVERROOT, HOME, LANG) are set when the process
  // starts, before any CUPS call; the server itself starts on first use.
  static PrivateCups& instance();

  // Starts the server when it is not running; false (with why()) when it cannot.
  bool start();
  void stop();
  const std::string& why() const { return why_; }
  const std::filesystem::path& dir() const { return dir_; }

  // A printer of the test PPD (or of `ppd`) on a file device, enabled and accepting jobs.
  bool addPrinter(const std::string& name, const std::string& description = {}, const std::string& ppd = {});
  bool removeAllPrinters();
  bool setServerDefault(const std::string& name);
  bool setOffline(const std::string& name);
  bool pause(const std::string& name);
  // The queue refuses new jobs (cupsreject).
  bool reject(const std::string& name);
  // Forgets the user's CUPS defaults (lpoptions).
  void resetUserDefaults();

  std::filesystem::path outputFile(const std::string& printer) const;
  // The highest job id the server knows, 0 when none.
  int lastJobId() const;
  // Waits until the job has completed; false when it stopped otherwise or timed out.
  bool waitForJob(int id, int timeoutMs = testutil::kRealWorkMs) const;
  std::string jobTitle(int id) const;
  // Jobs of the printer with ids above `afterId`.
  int jobsSince(const std::string& printer, int afterId) const;

 private:
  PrivateCups();
  ~PrivateCups();
  bool run(const std::vector<std::string>& argv);

  std::filesystem::path dir_;
  pid_t pid_ = 0;
  std::string why_;
};
