// The host's only door to CUPS: printers, their papers and options, the user's
// CUPS defaults (lpoptions) and submitting a PDF as a print job.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::platform {

using PrintOptions = std::map<std::string, std::string>;

struct Printer {
  std::string name;         // "queue", or "queue/instance" for an instance
  std::string description;  // printer-info; may be empty
  bool isDefault = false;
  bool isOnline = true;  // false while the queue reports itself offline
  bool isPaused = false;  // a stopped queue: it takes jobs and holds them until it is started
};

struct Paper {
  std::string id;    // standard media keyword, e.g. "iso_a4_210x297mm"
  std::string key;   // the keyword CUPS gives this entry; what the `media` option names
  std::string name;  // CUPS's localised text
  // Hundredths of a millimetre, as CUPS reports them.
  int width = 0, length = 0;
  int left = 0, right = 0, top = 0, bottom = 0;

  // Whole millimetres, rounded: CUPS sizes from PPD points carry rounding noise (A4 is 209.90 mm wide).
  int widthMm() const { return (width + 50) / 100; }
  int lengthMm() const { return (length + 50) / 100; }
};

// Sizes a printer takes beyond its list (a custom size), hundredths of a millimetre.
struct CustomSizeRange {
  int minWidth = 0, maxWidth = 0, minLength = 0, maxLength = 0;
  bool contains(int width, int length) const {
    return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
  }
};

struct PrinterDetails {
  std::string name;
  std::vector<Paper> papers;               // in the printer's order
  std::string defaultMedia;                // the queue's media-default; may be empty
  std::vector<std::string> colorModes;     // print-color-mode values offered
  std::vector<std::string> qualities;      // print-quality values offered, "3".."5"
  std::vector<std::string> orientations;   // orientation-requested values offered, "3".."6"
  std::optional<CustomSizeRange> customSizes;
  PrintOptions defaults;                   // the queue's own defaults of print-quality, print-color-mode, orientation-requested
  PrintOptions options;                    // the queue's options as this user gets them (lpoptions applied)
  bool acceptingJobs = true;               // false while the queue rejects new jobs (cupsreject)
};

// The media the user's settings name (the first of a list), else the queue's default.
std::string currentMedia(const PrinterDetails& printer);
// The listed paper with that CUPS keyword, else with that standard keyword.
const Paper* paperNamed(const PrinterDetails& printer, const std::string& media);

enum class PrinterLookup { Found, NoSuchPrinter, NoInformation, ServerUnreachable };

// Why CUPS would not take a job, in the terms an operator can act on.
enum class CupsRefusal { Other, ServerUnreachable, NoSuchPrinter, NotAccepting };

// One job as CUPS reports it.
struct JobRecord {
  int id = 0;
  std::string state;  // "pending", "held", "processing", "stopped", "canceled", "aborted" or "completed"
  int documents = 0;  // 0 while the document is still on its way (or never came)

  // Not yet printed, cancelled or aborted.
  bool isOpen() const { return state == "pending" || state == "held" || state == "processing" || state == "stopped"; }
};

enum class JobLookup { Found, NotFound, ServerUnreachable };

class PrintSystem {
 public:
  // A hung server must not hold a caller for ever.
  static constexpr std::chrono::milliseconds kDefaultLimit{30000};

  // Each wait for the server (to connect, and for each answer) fails after `limit`.
  explicit PrintSystem(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit) {}

  // Every call opens its own connection to the CUPS server of the environment
  // (CUPS_SERVER or the client configuration), so one object may be used from
  // any thread, one call at a time per object.
  std::vector<Printer> printers() const;
  // The same, or none when the server could not be reached or did not answer.
  std::optional<std::vector<Printer>> printerList() const;
  std::optional<std::string> defaultPrinter() const;
  std::optional<PrinterDetails> details(const std::string& printer, PrinterLookup* lookup = nullptr) const;

  // Write the user's CUPS defaults and read them back: true only when the
  // change took effect (an environment LPDEST, for one, can override the default).
  bool makeDefault(const std::string& printer) const;
  // Sets the given options on the printer for this user; an empty value removes one.
  bool storeOptions(const std::string& printer, const PrintOptions& options) const;

  // Submits one PDF file as one job; the job id, or 0 with CUPS's reason in
  // *error and its kind in *refusal.
  int printPdf(const std::string& printer, const std::string& pdfPath, const std::string& title,
               const PrintOptions& options, std::string* error, CupsRefusal* refusal = nullptr) const;

  // The newest of this user's jobs, finished ones included, whose job
  // attribute `attribute` (an option given to printPdf) holds `value`; none
  // with *lookup saying whether CUPS has no such job or could not be asked.
  std::optional<JobRecord> findJob(const std::string& attribute, const std::string& value,
                                   JobLookup* lookup = nullptr) const;
  // Cancels one of this user's jobs; false with CUPS's reason in *error.
  bool cancelJob(int id, std::string* error = nullptr) const;

 private:
  std::chrono::milliseconds limit_;
};

// The standard keyword for a CUPS media key: its "_borderless" variant suffix removed.
std::string standardMediaKeyword(const std::string& key);
// The media keyword of a custom size, e.g. "custom_100x100mm_100x100mm".
std::string customMediaKeyword(int width, int length);

struct MediaSize {
  int width = 0, length = 0;  // hundredths of a millimetre
};
// The size a paper name states: a media keyword ("iso_a4_210x297mm",
// "custom_…"), a standard paper name ("A4", "Letter", "4x6"), or a size with
// its unit inside the text ("4x6 in (10x15 cm)", "210 x 297 mm").
std::optional<MediaSize> mediaSizeFromName(const std::string& name);

}  // namespace host::platform
