/*
 * Asks a CUPS server about its queues, changes the user's saved defaults, and sends, finds and
 * cancels print jobs. A call that needs the server opens a Connection, loads a Destinations list
 * through it where it needs a queue, and releases both on return, so calls share no CUPS handle or
 * list. Replies are copied into plain strings and structs before the handles close. Failure kinds
 * come from cupsLastError(), which a later request overwrites, so it has to be read before the
 * next one is sent. The helpers for media names work without a server.
 */
#include "host/platform/print_system.h"

#include <cups/cups.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>

namespace host::platform {
namespace {

// Owns one CUPS connection for the length of a call. get() is null when the server could not be
// reached; callers test for that or pass the null on to Destinations, which then stays empty.
class Connection {
 public:
  // The limit counts for each wait, not for a whole call: 30000 ms bounds the connect, and the
  // same value becomes 30.0 seconds for later waits on the connection.
  explicit Connection(std::chrono::milliseconds limit)
      : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           static_cast<int>(limit.count()), nullptr)) {
    // Without a callback, a wait longer than this fails the request.
    if (http_) httpSetTimeout(http_, std::chrono::duration<double>(limit).count(), nullptr, nullptr);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  // A copy would close the same http_t twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_;
};

// Holds the destination list as CUPS allocated it and frees it at the end. at() and find() hand
// out pointers into that list, so they die with this object.
class Destinations {
 public:
  // A null connection gives an empty list, so callers can skip their own check: find() then
  // returns null and loops up to count() do nothing.
  explicit Destinations(http_t* http) { count_ = http ? cupsGetDests2(http, &list_) : 0; }
  ~Destinations() { cupsFreeDests(count_, list_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  int count() const { return count_; }
  cups_dest_t* list() const { return list_; }
  // The index is not checked; it must lie between 0 and count() - 1.
  cups_dest_t* at(int i) const { return &list_[i]; }

  // "queue" or "queue/instance"; queue names cannot hold a slash.
  cups_dest_t* find(const std::string& name) const {
    if (name.empty()) return nullptr;
    // "office/draft" looks up queue "office" with instance "draft". For "office" alone substr
    // takes the whole name, and the instance goes to CUPS as null, which matches the entry without
    // an instance.
    const auto slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    return cupsGetDest(queue.c_str(), instance.empty() ? nullptr : instance.c_str(), count_, list_);
  }

 private:
  // storeOptions changes entries of this array in place, and cupsFreeDests frees whatever options
  // they hold by then.
  cups_dest_t* list_ = nullptr;
  int count_ = 0;
};

// Builds the form that find() takes apart, so a name from printerList() can be handed back to
// details() or storeOptions() and reach the same entry.
std::string fullName(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance && *dest.instance) name += std::string("/") + dest.instance;
  return name;
}

// An option that is missing and one set to nothing both come back as an empty string.
std::string option(const cups_dest_t& dest, const char* key) {
  const char* value = cupsGetOption(key, dest.num_options, dest.options);
  return value ? value : "";
}

// A queue is offline when it reports "offline-report" (or another "offline…"
// reason); a stopped (paused) queue is still online.
bool reportsOffline(const cups_dest_t& dest) {
  const std::string reasons = option(dest, "printer-state-reasons");
  size_t start = 0;
  // A reason must begin with "offline" to count. In "media-low,offline-report" the first comma is
  // at 9, so the second round starts at 10 and matches. start may equal the length, for an empty
  // value or after a trailing comma; beyond that compare would throw, hence the loop's bound.
  while (start <= reasons.size()) {
    size_t end = reasons.find(',', start);
    if (end == std::string::npos) end = reasons.size();
    if (reasons.compare(start, 7, "offline") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Gives the first value only, numbers in decimal, so the enum 3 becomes "3" and compares equal to
// the text of an option. A missing attribute, one without values and any other value type give an
// empty string.
std::string attributeText(ipp_attribute_t* attr) {
  if (!attr || ippGetCount(attr) < 1) return {};
  switch (ippGetValueTag(attr)) {
    case IPP_TAG_ENUM:
    case IPP_TAG_INTEGER:
      return std::to_string(ippGetInteger(attr, 0));
    case IPP_TAG_KEYWORD:
    case IPP_TAG_NAME:
    case IPP_TAG_TEXT: {
      const char* s = ippGetString(attr, 0, nullptr);
      return s ? s : "";
    }
    default:
      return {};
  }
}

// Unlike attributeText this takes all values. They keep the order CUPS reports, because
// currentPrintSettings falls back on the first of them.
std::vector<std::string> supportedValues(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const char* name) {
  std::vector<std::string> values;
  ipp_attribute_t* attr = cupsFindDestSupported(http, dest, info, name);
  if (!attr) return values;
  for (int i = 0; i < ippGetCount(attr); ++i) {
    switch (ippGetValueTag(attr)) {
      case IPP_TAG_ENUM:
      case IPP_TAG_INTEGER:
        values.push_back(std::to_string(ippGetInteger(attr, i)));
        break;
      case IPP_TAG_KEYWORD:
      case IPP_TAG_NAME:
      case IPP_TAG_TEXT:
        if (const char* s = ippGetString(attr, i, nullptr)) values.emplace_back(s);
        break;
      default:
        break;
    }
  }
  return values;
}

// Custom sizes show up among the media-size collections as an entry whose dimensions are ranges
// instead of single numbers. The first entry with a range for both width and length is the answer.
std::optional<CustomSizeRange> customSizeRange(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
  ipp_attribute_t* sizes = cupsFindDestSupported(http, dest, info, "media-size");
  if (!sizes || ippGetValueTag(sizes) != IPP_TAG_BEGIN_COLLECTION) return std::nullopt;
  for (int i = 0; i < ippGetCount(sizes); ++i) {
    ipp_t* size = ippGetCollection(sizes, i);
    ipp_attribute_t* x = ippFindAttribute(size, "x-dimension", IPP_TAG_ZERO);
    ipp_attribute_t* y = ippFindAttribute(size, "y-dimension", IPP_TAG_ZERO);
    if (!x || !y || ippGetValueTag(x) != IPP_TAG_RANGE || ippGetValueTag(y) != IPP_TAG_RANGE) continue;
    CustomSizeRange range;
    // ippGetRange returns the lower bound and stores the upper one through the pointer: a range of
    // 10000 to 21600 sets minWidth to 10000 and maxWidth to 21600.
    range.minWidth = ippGetRange(x, 0, &range.maxWidth);
    range.minLength = ippGetRange(y, 0, &range.maxLength);
    return range;
  }
  return std::nullopt;
}

// A status without a kind of its own becomes Other; printPdf's error text then carries the detail.
CupsRefusal refusalOf(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return CupsRefusal::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND:
      return CupsRefusal::NoSuchPrinter;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return CupsRefusal::ServerUnreachable;
    default:
      return CupsRefusal::Other;
  }
}

// cupsSetDests2 returns 0 on success. Callers pass the full list with their change made in it,
// since an entry left out would lose its saved options.
bool writeDestinations(http_t* http, const Destinations& dests) {
  return cupsSetDests2(http, dests.count(), dests.list()) == 0;
}

}  // namespace

std::string standardMediaKeyword(const std::string& key) {
  static const std::string suffix = "_borderless";
  // "iso_a4_210x297mm_borderless" loses its last 11 characters. A key that is nothing but the
  // suffix stays whole, so a key with text never turns into an empty one.
  if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
    return key.substr(0, key.size() - suffix.size());
  return key;
}

// "iso_a4_210x297mm,tray-2" gives "iso_a4_210x297mm". An unset or empty option, or one that starts
// with a comma, falls through to defaultMedia, so the result is empty only when that is empty too.
std::string currentMedia(const PrinterDetails& printer) {
  const auto it = printer.options.find("media");
  std::string media = it == printer.options.end() ? std::string() : it->second;
  media = media.substr(0, media.find(','));
  return media.empty() ? printer.defaultMedia : media;
}

// Two passes, because a plain paper and its borderless variant share an id. In a single pass a
// borderless entry listed first would win over the plain one whose key matches exactly. The result
// points into printer.papers and is valid only as long as that list is unchanged.
const Paper* paperNamed(const PrinterDetails& printer, const std::string& media) {
  for (const auto& p : printer.papers)
    if (p.key == media) return &p;
  for (const auto& p : printer.papers)
    if (p.id == media) return &p;
  return nullptr;
}

// Takes hundredths of a millimetre, so 10000 is 100 mm. The null name and units leave both for
// CUPS to derive from the size.
std::string customMediaKeyword(int width, int length) {
  char keyword[128];
  pwgFormatSizeName(keyword, sizeof keyword, "custom", nullptr, width, length, nullptr);
  return keyword;
}

// Tries three readings in turn: a media keyword, a standard paper name, then two numbers with a
// unit anywhere in the text. A reading whose size is not sane is passed over in favour of the
// next.
std::optional<MediaSize> mediaSizeFromName(const std::string& name) {
  // Nothing sensible is smaller than a stamp or larger than a roll is wide.
  auto sane = [](int width, int length) {
    // The bounds are 10 mm and 2 m for each side.
    return width >= 1000 && length >= 1000 && width <= 200000 && length <= 200000;
  };
  if (name.empty()) return std::nullopt;
  if (pwg_media_t* media = pwgMediaForPWG(name.c_str()); media && sane(media->width, media->length))
    return MediaSize{media->width, media->length};
  // Standard names only as a whole word: the PPD parser reads any "AxB" text as a size.
  if (name.find_first_of(" \t(") == std::string::npos) {
    if (pwg_media_t* media = pwgMediaForPPD(name.c_str()); media && sane(media->width, media->length))
      return MediaSize{media->width, media->length};
  }
  static const std::regex stated(R"((\d+(?:\.\d+)?)\s*(?:[xX]|×)\s*(\d+(?:\.\d+)?)\s*(mm|cm|in|"|″))");
  std::smatch m;
  // The first match counts: "4x6 in (10x15 cm)" is read as 4x6 in, which gives 4 * 2540 = 10160 by
  // 6 * 2540 = 15240. Numbers without a unit do not match.
  if (!std::regex_search(name, m, stated)) return std::nullopt;
  const std::string unit = m[3].str();
  // The pattern admits only mm, cm, in and the two inch marks, so what is neither mm nor cm is
  // inches.
  const double hundredths = unit == "mm" ? 100.0 : unit == "cm" ? 1000.0 : 2540.0;
  // from_chars reads "8.5" the same in every locale.
  auto number = [](const std::ssub_match& text) {
    double value = 0;
    // A number too large for a double leaves value at 0, which sane() then rejects.
    std::from_chars(&*text.first, &*text.first + text.length(), value);
    return value;
  };
  const double width = number(m[1]) * hundredths;
  const double length = number(m[2]) * hundredths;
  // Checked before rounding, because a huge number would not fit an int.
  if (!(width < 1e7 && length < 1e7)) return std::nullopt;
  const MediaSize size{static_cast<int>(std::lround(width)), static_cast<int>(std::lround(length))};
  if (!sane(size.width, size.length)) return std::nullopt;
  return size;
}

// For callers that need not tell a silent server from one without printers: both give an empty
// list.
std::vector<Printer> PrintSystem::printers() const { return printerList().value_or(std::vector<Printer>()); }

std::optional<std::vector<Printer>> PrintSystem::printerList() const {
  Connection connection(limit_);
  if (!connection.get()) return std::nullopt;
  Destinations dests(connection.get());
  // No printers is an answer (a "not found" status); a server error or a time-out is none.
  if (dests.count() == 0 && cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) return std::nullopt;
  std::vector<Printer> out;
  for (int i = 0; i < dests.count(); ++i) {
    const cups_dest_t& dest = *dests.at(i);
    // Destination options are text, so the stopped state is compared in its decimal form, "5".
    out.push_back({fullName(dest), option(dest, "printer-info"), dest.is_default != 0, !reportsOffline(dest),
                   option(dest, "printer-state") == std::to_string(IPP_PSTATE_STOPPED)});
  }
  return out;
}

// None stands both for a server out of reach and for a list in which no entry is marked as
// default.
std::optional<std::string> PrintSystem::defaultPrinter() const {
  Connection connection(limit_);
  Destinations dests(connection.get());
  for (int i = 0; i < dests.count(); ++i)
    if (dests.at(i)->is_default) return fullName(*dests.at(i));
  return std::nullopt;
}

// Each way out sets *lookup; a null lookup is first pointed at a local, so that the later lines
// can write through it unchecked.
std::optional<PrinterDetails> PrintSystem::details(const std::string& printer, PrinterLookup* lookup) const {
  PrinterLookup ignored;
  if (!lookup) lookup = &ignored;
  Connection connection(limit_);
  http_t* http = connection.get();
  if (!http) {
    *lookup = PrinterLookup::ServerUnreachable;
    return std::nullopt;
  }
  Destinations dests(http);
  cups_dest_t* dest = dests.find(printer);
  if (!dest) {
    // An empty list with a server error is a server that stopped answering.
    const bool unanswered = dests.count() == 0 && cupsLastError() >= IPP_STATUS_ERROR_INTERNAL;
    *lookup = unanswered ? PrinterLookup::ServerUnreachable : PrinterLookup::NoSuchPrinter;
    return std::nullopt;
  }
  // Declared after the connection and the list it was made from, so it is destroyed before them.
  std::unique_ptr<cups_dinfo_t, decltype(&cupsFreeDestInfo)> info(cupsCopyDestInfo(http, dest), &cupsFreeDestInfo);
  if (!info) {
    *lookup = PrinterLookup::NoInformation;
    return std::nullopt;
  }
  PrinterDetails out;
  out.name = fullName(*dest);
  const int count = cupsGetDestMediaCount(http, dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    // An entry CUPS cannot deliver is skipped, so papers may hold fewer than count.
    if (!cupsGetDestMediaByIndex(http, dest, info.get(), i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    Paper paper;
    paper.key = size.media;
    paper.id = standardMediaKeyword(paper.key);
    const char* localised = cupsLocalizeDestMedia(http, dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // Without a localised text the paper shows its standard keyword.
    paper.name = localised && *localised ? localised : paper.id;
    paper.width = size.width;
    paper.length = size.length;
    paper.left = size.left;
    paper.right = size.right;
    paper.top = size.top;
    paper.bottom = size.bottom;
    out.papers.push_back(std::move(paper));
  }
  if (ipp_attribute_t* media = cupsFindDestDefault(http, dest, info.get(), "media")) {
    if (const char* s = ippGetString(media, 0, nullptr)) out.defaultMedia = s;
  }
  out.colorModes = supportedValues(http, dest, info.get(), "print-color-mode");
  out.qualities = supportedValues(http, dest, info.get(), "print-quality");
  out.orientations = supportedValues(http, dest, info.get(), "orientation-requested");
  out.customSizes = customSizeRange(http, dest, info.get());
  for (const char* name : {"print-quality", "print-color-mode", "orientation-requested"}) {
    const std::string value = attributeText(cupsFindDestDefault(http, dest, info.get(), name));
    // A setting without a default stays out of the map instead of being stored as an empty string.
    if (!value.empty()) out.defaults[name] = value;
  }
  // Takes over everything CUPS lists for the destination, attributes such as printer-info
  // included, not just job options.
  for (int i = 0; i < dest->num_options; ++i) out.options[dest->options[i].name] = dest->options[i].value;
  // Only the text "false" means rejecting; a queue that does not report the attribute counts as
  // accepting.
  out.acceptingJobs = option(*dest, "printer-is-accepting-jobs") != "false";
  *lookup = PrinterLookup::Found;
  return out;
}

bool PrintSystem::makeDefault(const std::string& printer) const {
  Connection connection(limit_);
  {
    Destinations dests(connection.get());
    cups_dest_t* chosen = dests.find(printer);
    if (!chosen) return false;
    // Comparing addresses marks exactly one entry, even where a queue and its instances share a
    // name.
    for (int i = 0; i < dests.count(); ++i) dests.at(i)->is_default = dests.at(i) == chosen;
    if (!writeDestinations(connection.get(), dests)) return false;
  }
  Destinations reread(connection.get());
  cups_dest_t* dest = reread.find(printer);
  return dest && dest->is_default;
}

bool PrintSystem::storeOptions(const std::string& printer, const PrintOptions& options) const {
  Connection connection(limit_);
  {
    Destinations dests(connection.get());
    cups_dest_t* dest = dests.find(printer);
    if (!dest) return false;
    for (const auto& [key, value] : options) {
      if (value.empty()) {
        // Adding or removing can change both the count and the array's address, so both are
        // written back each time.
        dest->num_options = cupsRemoveOption(key.c_str(), dest->num_options, &dest->options);
      } else {
        dest->num_options = cupsAddOption(key.c_str(), value.c_str(), dest->num_options, &dest->options);
      }
    }
    if (!writeDestinations(connection.get(), dests)) return false;
  }
  Destinations reread(connection.get());
  cups_dest_t* dest = reread.find(printer);
  if (!dest) return false;
  for (const auto& [key, value] : options) {
    // Removed options are not compared, because the queue may still report a value of its own
    // under that key.
    if (!value.empty() && option(*dest, key.c_str()) != value) return false;
  }
  return true;
}

// Follows the order CUPS needs: create the job, start the document, write its data, finish it.
// Once the job exists, a failure cancels it, so that no half-sent job is left in the queue.
int PrintSystem::printPdf(const std::string& printer, const std::string& pdfPath, const std::string& title,
                          const PrintOptions& options, std::string* error, CupsRefusal* refusal) const {
  auto fail = [&](const std::string& why, CupsRefusal kind = CupsRefusal::Other) {
    if (error) *error = why;
    if (refusal) *refusal = kind;
    return 0;
  };
  // Opened before the server is contacted, so an unreadable path never creates a job.
  std::unique_ptr<FILE, decltype(&fclose)> file(fopen(pdfPath.c_str(), "rb"), &fclose);
  if (!file) return fail("cannot read " + pdfPath);
  Connection connection(limit_);
  http_t* http = connection.get();
  if (!http) return fail("cannot reach the CUPS server", CupsRefusal::ServerUnreachable);
  // Jobs go to the queue itself: "office/draft" prints on "office". The instance's saved options
  // are not looked up here; a caller who wants them passes them in options.
  const std::string queue = printer.substr(0, printer.find('/'));

  cups_option_t* list = nullptr;
  int count = 0;
  for (const auto& [key, value] : options) count = cupsAddOption(key.c_str(), value.c_str(), count, &list);
  const int job = cupsCreateJob(http, queue.c_str(), title.c_str(), count, list);
  cupsFreeOptions(count, list);
  if (job <= 0) return fail(cupsLastErrorString(), refusalOf(cupsLastError()));

  // The final 1 says that no further document follows in this job.
  bool sent = cupsStartDocument(http, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
  char buffer[65536];
  size_t n = 0;
  // A refused start leaves sent false and skips the loop. Otherwise the file goes out in pieces of
  // up to 65536 bytes: 150000 bytes take writes of 65536, 65536 and 18928.
  while (sent && (n = fread(buffer, 1, sizeof buffer, file.get())) > 0)
    sent = cupsWriteRequestData(http, buffer, n) == HTTP_STATUS_CONTINUE;
  // fread returns 0 at the end of the file and on a read error alike; without this check a cut-off
  // PDF would pass for a complete one.
  if (sent && ferror(file.get())) sent = false;
  // The document must be finished either way, or the connection is left mid-request.
  const ipp_status_t finished = cupsFinishDocument(http, queue.c_str());
  // Status codes up to this one are successes, with or without remarks.
  if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
    // Text and kind are saved first, because the cancel request below replaces CUPS's last error.
    const std::string why = cupsLastErrorString();
    const CupsRefusal kind = refusalOf(cupsLastError());
    cupsCancelJob2(http, queue.c_str(), job, 0);
    return fail(why.empty() ? "the document could not be sent" : why, kind);
  }
  return job;
}

namespace {

// JobRecord::isOpen compares against these very words, so the two must change together. "unknown"
// counts as not open.
std::string jobStateName(int state) {
  switch (state) {
    case IPP_JSTATE_PENDING:
      return "pending";
    case IPP_JSTATE_HELD:
      return "held";
    case IPP_JSTATE_PROCESSING:
      return "processing";
    case IPP_JSTATE_STOPPED:
      return "stopped";
    case IPP_JSTATE_CANCELED:
      return "canceled";
    case IPP_JSTATE_ABORTED:
      return "aborted";
    case IPP_JSTATE_COMPLETED:
      return "completed";
    default:
      return "unknown";
  }
}

}  // namespace

// CUPS returns all of the user's jobs and the matching is done here, on the text attributeText
// makes of the attribute's first value.
std::optional<JobRecord> PrintSystem::findJob(const std::string& attribute, const std::string& value,
                                              JobLookup* lookup) const {
  auto answer = [&](JobLookup kind) {
    if (lookup) *lookup = kind;
    return std::nullopt;
  };
  Connection connection(limit_);
  http_t* http = connection.get();
  if (!http) return answer(JobLookup::ServerUnreachable);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  // A URI without a queue name asks for the jobs of every printer.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  // The loop below can read only what is requested here.
  const char* wanted[] = {"job-id", "job-state", "number-of-documents", attribute.c_str()};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
  // cupsDoRequest frees the request itself, so only the response needs an owner.
  std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(http, request, "/"), &ippDelete);
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    // No jobs at all is an answer too.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return answer(JobLookup::NotFound);
    return answer(JobLookup::ServerUnreachable);
  }
  std::optional<JobRecord> found;
  JobRecord job;
  bool matches = false;
  // Each job is one group of attributes; a separator (no name) ends it.
  const auto endJob = [&] {
    // The highest id is the newest job: if 12 and 15 both match, 15 stays, in whatever order they
    // arrive. The reset below keeps one job's values out of the next.
    if (matches && job.id > 0 && (!found || job.id > found->id)) found = job;
    job = JobRecord();
    matches = false;
  };
  for (ipp_attribute_t* attr = ippFirstAttribute(response.get()); attr; attr = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attr);
    if (!name || ippGetGroupTag(attr) != IPP_TAG_JOB) {
      // Attributes of other groups land here too; with job.id still 0, endJob records nothing for
      // them.
      endJob();
      continue;
    }
    const std::string key = name;
    if (key == "job-id") job.id = ippGetInteger(attr, 0);
    else if (key == "job-state") job.state = jobStateName(ippGetInteger(attr, 0));
    else if (key == "number-of-documents") job.documents = ippGetInteger(attr, 0);
    else if (key == attribute) matches = attributeText(attr) == value;
  }
  // The last job may have no separator after it, so it is closed here. If it was closed already,
  // the empty record is ignored.
  endJob();
  if (!found) return answer(JobLookup::NotFound);
  if (lookup) *lookup = JobLookup::Found;
  return found;
}

bool PrintSystem::cancelJob(int id, std::string* error) const {
  Connection connection(limit_);
  http_t* http = connection.get();
  if (!http) {
    if (error) *error = "cannot reach the CUPS server";
    return false;
  }
  // The null name leaves the id alone to identify the job.
  if (cupsCancelJob2(http, nullptr, id, 0) <= IPP_STATUS_OK_CONFLICTING) return true;
  if (error) *error = cupsLastErrorString();
  return false;
}

}  // namespace host::platform
