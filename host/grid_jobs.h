// The page-grid methods of `printing_channel`: the synchronous run, the job start and the job status.
#pragma once

#include <memory>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

namespace host {

// createGridImages and createGridImagesFast: renders on the calling thread, answers true or GRID_ERROR.
void handleCreateGridImages(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);
// createGridImagesFastAsync: starts a job and answers its id at once.
void handleCreateGridImagesFastAsync(HostContext& ctx, const engine::Value& args,
                                     std::unique_ptr<engine::MethodResult> result);
// checkGridJobStatus: the job's state, without waiting.
void handleCheckGridJobStatus(HostContext& ctx, const engine::Value& args,
                              std::unique_ptr<engine::MethodResult> result);
// cancelGridJob: stops the job (its tilepress is killed) and forgets it; answers true.
void handleCancelGridJob(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);

}  // namespace host
