// Script actions of the renderer:
//   frame-rate [N]               logs the frame rate over the last N frames drawn (default 120)
#include <cstdlib>

#include "platform/render.h"

namespace ct {

namespace {

void ActionFrameRate(ScriptEnv& env, const ScriptLine& l) {
    int frames = 120;
    if (!l.args.empty()) {
        char* end = nullptr;
        long n = std::strtol(l.args[0].c_str(), &end, 10);
        if (l.args[0].empty() || *end != 0 || n < 1 || n > RenderService::FRAME_HISTORY)
            throw ScriptError("frame-rate: '" + l.args[0] + "' is not a number of frames from 1 to " +
                              std::to_string(RenderService::FRAME_HISTORY));
        frames = static_cast<int>(n);
    }
    env.world.log.Info(env.world.GetService<RenderService>().FrameRateText(frames));
}

}  // namespace

static const bool ct_script_action_frame_rate [[maybe_unused]] = ScriptActions::Get().Register("frame-rate", ActionFrameRate);

}  // namespace ct
