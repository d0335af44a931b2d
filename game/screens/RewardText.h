// The debug line both video offers write when the viewer earns the reward.
#pragma once
#include <array>
#include <charconv>
#include <string>

#include "engine/services/Ads.h"

namespace kurvo {

inline std::string RewardReceivedLine(const eng::Reward& reward) {
    std::array<char, 64> digits{};
    // Shortest text that reads back as the same number: 1 -> "1", 2.5 -> "2.5".
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), reward.amount);
    std::string amount = ec == std::errc{} ? std::string(digits.data(), end) : std::string("0");
    return "HandleRewardBasedVideoRewarded event received for " + amount + " " + reward.type;
}

}  // namespace kurvo
