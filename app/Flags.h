// The kurvo program's flags: their table, and the checks every value and combination passes
// before anything runs, so that a bad command line ends with one line and status 2.
#pragma once
#include <string>

#include "engine/core/CommandLine.h"
#include "engine/services/AdsSimulator.h"

namespace kurvo {

// Ranges of the number flags that are more than "what the value is stored in".
struct FlagLimits {
    // A frame shorter than this would make the headless frame budget (ten minutes of game time
    // per match) overflow; 10,000 frames per second is far past any use.
    static constexpr double MIN_FRAME_TIME = 0.0001;
    static constexpr double MAX_FRAME_TIME = 0.1;
    // The ads simulator waits on a clock that cannot count much past this.
    static constexpr double MAX_ADS_LATENCY = 86400;
};

eng::CommandLine MakeFlags();

// False with one line of message for a value a flag cannot hold, a range it is outside, an
// empty data folder, flags that exclude each other, or two outputs (or an output and the
// replay read) that are the same file under any spelling.
bool CheckFlags(const eng::CommandLine& flags, std::string& error);

// The checks of the values that shape a run (numbers in their ranges, the ads viewer's name), the
// same for the command line and for a replay header's settings.
bool CheckRunSettings(const eng::CommandLine& flags, std::string& error);

// "1280x720" -> width and height; false for anything else or a size outside 64..16384.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// The viewer names of the command line; "close" is short for closing early.
bool ParseAdsViewer(const std::string& text, eng::AdsSimulator::Viewer& viewer);

}  // namespace kurvo
