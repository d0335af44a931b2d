// What must hold between two matches of a long run, checked by the headless runner with
// --check-invariants: one gameplay and one environment, sane stored progress, a match list of
// live cars only, and no delayed call or routine outliving its object.
#pragma once
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace kurvo {

// Every broken invariant as one line; empty when all hold.
std::vector<std::string> CheckBetweenMatches(eng::Engine& engine);
// At game over, after the outcome: the match list names only live cars.
std::vector<std::string> CheckAtGameOver(eng::Engine& engine);

}  // namespace kurvo
