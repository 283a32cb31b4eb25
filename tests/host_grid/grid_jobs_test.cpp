// The page-grid methods of printing_channel, driven through the real codec as the application calls them.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/host_grid/grid_fixture.h"

using engine::MethodResponse;
using engine::Value;
using engine::ValueMap;
using namespace gridtest;

namespace {

// Drives the page-grid calls of the channel and compares the replies with the job table and with
// the files on disk. A start reply carries a job id; polling with that id ends in one completed
// reply, which also takes the job out of the table. Shell scripts stand in for tilepress where a
// test must hold a run open or count the runs. The Workspace is made before the channel or table
// in each test, so it is destroyed after them and the folder outlives the jobs. The lookup helper
// here points into the reply it is given and is null for a missing key.
const Value* field(const MethodResponse& r, const char* key) { return r.result.find(key); }

}  // namespace

TEST(GridJobs, JobAnswersAtOnceRunsToItsPagesAndIsReportedOnce) {
  Workspace ws;
  std::vector<std::string> photos;
  for (int i = 0; i < 5; ++i) photos.push_back(ws.photo("p" + std::to_string(i) + ".jpg", 120, 90));
  // A compositor held back until the test opens its gate, so the first check finds the job running.
  const auto gate = ws.path("gate");
  // The script polls for the gate file and then uses exec, so the real tilepress takes over the
  // same process and the runner sees its exit code directly.
  const auto slow = ws.script("gated_tilepress", "while [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done\nexec '" +
                                                     realTilepress().string() + "' \"$1\"");
  GridChannel channel(GridChannel::defaultOptions(slow));
  const auto request = gridtest::request(ws, photos, 2, 2, 2, 400, 600);

  const MethodResponse started = channel.call("createGridImagesFastAsync", channelArguments(request));
  ASSERT_TRUE(started.isSuccess()) << started.code << " " << started.message.value_or("");
  EXPECT_EQ(started.result, Value(std::int32_t{1}));

  const MethodResponse running = channel.call("checkGridJobStatus", Value(std::int32_t{1}));
  ASSERT_TRUE(running.isSuccess());
  EXPECT_EQ(running.result, Value(ValueMap{{"completed", false}})) << "a running job answers only completed=false";
  // Asking about a running job leaves it in the table; the completed reply further down is what
  // removes it.
  EXPECT_EQ(channel.jobs->jobCount(), 1u);
  // Opening the stream creates the file, and its existence is all the script tests for. The
  // temporary closes at the end of the statement.
  std::ofstream(gate.string()).put('1');

  const MethodResponse done = channel.waitForJob(1);
  ASSERT_TRUE(done.isSuccess()) << done.code;
  EXPECT_EQ(*field(done, "completed"), Value(true));
  EXPECT_EQ(*field(done, "success"), Value(true));
  EXPECT_EQ(*field(done, "errorMessage"), Value(""));
  // An assert rather than an expect, because the next line dereferences the pointer.
  ASSERT_NE(field(done, "totalTimeMs"), nullptr);
  EXPECT_TRUE(field(done, "totalTimeMs")->is<std::int32_t>());
  for (const auto& page : request.outputPaths) EXPECT_EQ(sizeOf(page), QSize(400, 600)) << page;
  EXPECT_TRUE(ws.workFiles("grid_config_").empty()) << "the configuration file is deleted after the run";

  const MethodResponse again = channel.call("checkGridJobStatus", Value(std::int32_t{1}));
  EXPECT_EQ(again.code, "JOB_NOT_FOUND");
  EXPECT_EQ(again.message, "Job ID not found: 1");
  EXPECT_EQ(channel.jobs->jobCount(), 0u);

  // Ids keep counting up although the table is empty again: the second job gets 2, so a late poll
  // for job 1 cannot be answered with another job's state.
  const MethodResponse second = channel.call("createGridImagesFastAsync", channelArguments(request));
  EXPECT_EQ(second.result, Value(std::int32_t{2}));
  // The reply is a temporary that lives until the comparison ends, so the pointer into it is still
  // good here. Do not store that pointer past the statement.
  EXPECT_EQ(*field(channel.waitForJob(2), "success"), Value(true));
}

// Each case changes one thing in an otherwise valid call, so the expected message belongs to that
// change alone. Afterwards the table must be empty and the first accepted job must still get id 1.
TEST(GridJobs, RefusesBadArgumentsBeforeAnythingRuns) {
  Workspace ws;
  GridChannel channel;
  const ValueMap good = channelArguments(request(ws, {ws.photo("a.jpg", 50, 50)}, 1));
  auto without = [&](const char* key) {
    ValueMap m = good;
    m.erase(key);
    return Value(m);
  };
  auto with = [&](const char* key, Value v) {
    ValueMap m = good;
    m[key] = std::move(v);
    return Value(m);
  };
  struct Case {
    const char* method;
    Value args;
    const char* message;  // the whole message, or its start when it ends in "*"
  };
  // Types are matched strictly: 400.0 is refused for pageWidth although it is a whole number, and
  // a job id of 1 shifted left by 40 is refused because it does not fit in 32 bits.
  const std::vector<Case> cases = {
      {"createGridImagesFastAsync", Value(engine::ValueList{}), "Expected map of arguments"},
      {"createGridImages", Value("text"), "Expected map of arguments"},
      {"createGridImagesFast", Value(), "Expected map of arguments"},
      {"createGridImagesFastAsync", without("imagePaths"), "Missing required parameters"},
      {"createGridImages", without("outputPaths"), "Missing required parameters"},
      {"createGridImagesFastAsync", without("marginTop"), "Missing required parameters"},
      {"createGridImagesFastAsync", with("rows", Value(std::int32_t{0})), "Rows and columns must be at least 1*"},
      {"createGridImages", with("columns", Value(std::int32_t{-2})), "Rows and columns must be at least 1*"},
      {"createGridImagesFastAsync", with("pageWidth", Value(400.0)), "Expected 32-bit integer for pageWidth"},
      {"createGridImagesFastAsync", with("imagePaths", Value(engine::ValueList{Value(1)})),
       "Expected list of strings for imagePaths"},
      {"createGridImagesFastAsync", with("imageEffects", Value("none")), "Expected list of maps for imageEffects"},
      {"checkGridJobStatus", Value(1.0), "Expected job ID as integer"},
      {"checkGridJobStatus", Value("1"), "Expected job ID as integer"},
      {"checkGridJobStatus", Value(std::int64_t{1} << 40), "Expected job ID as integer"},
      {"cancelGridJob", Value("1"), "Expected job ID as integer"},
  };
  for (const auto& c : cases) {
    const MethodResponse r = channel.call(c.method, c.args);
    EXPECT_EQ(r.code, "INVALID_ARGUMENTS") << c.method << " " << c.message;
    const std::string expected = c.message;
    if (expected.back() == '*') {
      // rfind with position 0 can match only at the start, so this is a prefix test. "Rows and
      // columns must be at least 1*" accepts any ending after the 1.
      EXPECT_EQ(r.message.value_or("").rfind(expected.substr(0, expected.size() - 1), 0), 0u) << *r.message;
    } else {
      EXPECT_EQ(r.message, expected) << c.method;
    }
    EXPECT_TRUE(r.details.isNull());
  }
  EXPECT_EQ(channel.jobs->jobCount(), 0u);
  // No job has been started yet, so id 7 is well formed but unknown. That gives JOB_NOT_FOUND and
  // not INVALID_ARGUMENTS.
  const MethodResponse unknown = channel.call("checkGridJobStatus", Value(std::int32_t{7}));
  EXPECT_EQ(unknown.code, "JOB_NOT_FOUND");
  EXPECT_EQ(unknown.message, "Job ID not found: 7");
  EXPECT_EQ(channel.call("cancelGridJob", Value(std::int32_t{7})).code, "JOB_NOT_FOUND");
  // Refused requests took no id.
  EXPECT_EQ(channel.call("createGridImagesFastAsync", Value(good)).result, Value(std::int32_t{1}));
  channel.waitForJob(1);
}

// The synchronous names answer with true or with an error reply, unlike the job calls, where a
// failed run is a successful reply holding success=false.
TEST(GridJobs, SynchronousNamesRenderOnTheSpotAndReportFailureAsGridError) {
  Workspace ws;
  GridChannel channel;
  auto request = gridtest::request(ws, {ws.photo("a.jpg", 60, 80), ws.photo("b.jpg", 80, 60)}, 1, 1, 2);
  for (const char* method : {"createGridImages", "createGridImagesFast"}) {
    // Both names write the same page, so the old file goes first; otherwise the second name could
    // pass on the page left by the first.
    std::filesystem::remove(request.outputPaths[0]);
    const MethodResponse r = channel.call(method, channelArguments(request));
    EXPECT_TRUE(r.isSuccess()) << method << " " << r.message.value_or("");
    EXPECT_EQ(r.result, Value(true));
    EXPECT_EQ(sizeOf(request.outputPaths[0]), QSize(400, 600));
  }
  // The path holds a real line break, while the message must show it as a backslash and an n,
  // which keeps the error on one line.
  request.imagePaths[1] = ws.path("broken\nname.jpg").string();
  for (const char* method : {"createGridImages", "createGridImagesFast"}) {
    const MethodResponse r = channel.call(method, channelArguments(request));
    EXPECT_EQ(r.code, "GRID_ERROR") << method;
    EXPECT_NE(r.message.value_or("").find("broken\\nname.jpg"), std::string::npos) << *r.message;
  }
}

TEST(GridJobs, PathWithLineBreakFailsTheJobNamingThePath) {
  Workspace ws;
  GridChannel channel;
  auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 1);
  // Written raw into the line-based configuration, this path would put "[images]" on a line of its
  // own. The job must therefore fail before a page or a configuration file is left behind.
  request.outputPaths[0] = ws.path("page\n[images]").string();
  const MethodResponse started = channel.call("createGridImagesFastAsync", channelArguments(request));
  // The start call still succeeds and hands out an id; the bad path shows up only in the job's
  // final reply.
  ASSERT_TRUE(started.isSuccess());
  const MethodResponse done = channel.waitForJob(started.result.asInt32().value_or(-1));
  ASSERT_TRUE(done.isSuccess());
  EXPECT_EQ(*field(done, "success"), Value(false));
  const std::string message = field(done, "errorMessage")->asString().value_or("");
  EXPECT_NE(message.find("output path"), std::string::npos) << message;
  EXPECT_NE(message.find("page\\n[images]"), std::string::npos) << message;
  EXPECT_TRUE(ws.workFiles("grid_config_").empty());
  EXPECT_FALSE(std::filesystem::exists(request.outputPaths[0]));
}

TEST(GridJobs, UnpolledJobsAreForgottenAfterTheirTime) {
  Workspace ws;
  auto options = GridChannel::defaultOptions();
  // With a time of zero a finished job is due for removal at once, so the test needs no waiting
  // period.
  options.forgetAfter = std::chrono::milliseconds(0);
  GridChannel channel(options);
  const auto args = channelArguments(request(ws, {ws.photo("a.jpg", 50, 50)}, 1));
  ASSERT_EQ(channel.call("createGridImagesFastAsync", args).result, Value(std::int32_t{1}));
  // The page can be on disk shortly before the job counts as finished, so this wait alone does not
  // prove job 1 is ready to be swept. The loop below therefore keeps starting jobs until it is
  // gone.
  ASSERT_TRUE(testutil::waitUntil([&] { return std::filesystem::exists(ws.path("page_0.jpg")); }));
  // Starting another job sweeps the finished one nobody asked about.
  testutil::waitUntil(
      [&] {
        channel.call("createGridImagesFastAsync", args);
        return channel.call("checkGridJobStatus", Value(std::int32_t{1})).code == "JOB_NOT_FOUND";
      });
  EXPECT_EQ(channel.call("checkGridJobStatus", Value(std::int32_t{1})).code, "JOB_NOT_FOUND");
}

TEST(GridJobs, ClosingTheHostKillsAHungJob) {
  Workspace ws;
  const auto pidFile = ws.path("child.pid");
  // exec keeps the process id, so the number written by the shell is also that of the sleep which
  // must be killed.
  const auto hung = ws.script("hung_tilepress", "echo $$ > '" + pidFile.string() + "'\nexec sleep 60");
  // The table is held by pointer so that the test can destroy it at a chosen moment and look at
  // the process right afterwards.
  auto table = std::make_unique<host::GridJobTable>(GridChannel::defaultOptions(hung));
  table->start(request(ws, {ws.photo("a.jpg", 50, 50)}, 1));
  const pid_t pid = waitForPid(pidFile);
  ASSERT_GT(pid, 0);
  table.reset();  // returns once the child is gone, not after its minute
  EXPECT_FALSE(processAlive(pid));
  EXPECT_FALSE(std::filesystem::exists(ws.path("page_0.jpg"))) << "a closing host draws no fallback pages";
}

TEST(GridJobs, CancelKillsTheRunningChildAndAJobWaitingForAThreadNeverStarts) {
  Workspace ws;
  // Each run adds its process id to one file.
  const auto pids = ws.path("runs.pid");
  const auto hung = ws.script("hung_tilepress", "echo $$ >> '" + pids.string() + "'\nexec sleep 60");
  auto options = GridChannel::defaultOptions(hung);
  // With one thread the hung first job occupies it, and the second job has to wait in the queue.
  options.threads = 1;
  GridChannel channel(options);
  const auto first = request(ws, {ws.photo("a.jpg", 50, 50)}, 1);
  auto second = first;
  // A page name of its own lets the end of the test tell which job, if either, drew something.
  second.outputPaths = {ws.path("second_page.jpg").string()};
  ASSERT_EQ(channel.call("createGridImagesFastAsync", channelArguments(first)).result, Value(std::int32_t{1}));
  ASSERT_EQ(channel.call("createGridImagesFastAsync", channelArguments(second)).result, Value(std::int32_t{2}));
  // Once the process id is there, the first job is known to hold the only thread, so the second is
  // certainly still waiting when it is cancelled.
  const pid_t pid = waitForPid(pids);
  ASSERT_GT(pid, 0);

  // The waiting job first: the thread it waits for goes free only with the cancel of the first.
  for (const std::int32_t id : {2, 1}) {
    const MethodResponse cancelled = channel.call("cancelGridJob", Value(id));
    ASSERT_TRUE(cancelled.isSuccess()) << id << " " << cancelled.code;
    EXPECT_EQ(cancelled.result, Value(true));
    EXPECT_EQ(channel.call("checkGridJobStatus", Value(id)).code, "JOB_NOT_FOUND") << "a cancelled job is forgotten";
  }
  // The cancel reply may come before the process has ended, hence a wait and not a single look.
  EXPECT_TRUE(testutil::waitUntil([&] { return !processAlive(pid); })) << "the child outlived its cancel";
  EXPECT_EQ(channel.jobs->jobCount(), 0u);
  // Destroying the table before counting rules out a run that starts after the file has been read.
  channel.jobs.reset();  // every job's thread has ended
  std::ifstream runs(pids);
  std::string line;
  int count = 0;
  while (std::getline(runs, line)) ++count;
  // The script appends one line for each run: 1 means that just the first job started, 2 that the
  // cancelled one was started too.
  EXPECT_EQ(count, 1) << "the cancelled waiting job started a run";
  EXPECT_FALSE(fs::exists(first.outputPaths[0])) << "a cancelled job draws no fallback pages";
  EXPECT_FALSE(fs::exists(second.outputPaths[0]));
}
