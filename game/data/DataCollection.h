/*
 * Keeps the tuning values in fixed arrays that are read by index: round, car, or colour row. The
 * array sizes come from the counts in GameConstants and from those at the top of the struct, so
 * tables and counts have to change together. Round tables have a lookup that falls back to the
 * first round, while the car and colour tables are plain arrays whose index the caller must keep
 * in range. DataStorage uses the same counts to limit the indices it reads back.
 */
#pragma once
#include <array>
#include <string_view>

#include "game/data/ColorRgba.h"
#include "game/data/GameConstants.h"

namespace kurvo {

// The game's fixed tuning tables: by round index, by car index, body colours, names, messages.
struct DataCollection {
    DataCollection() = delete;

    // Also the limit for the stored colour index: 61 rows allow 0 to 60. With fewer rows, a saved
    // index past the new end would read as NO_COLOR.
    static constexpr int CAR_COLOR_OPTION_COUNT = 61;
    static constexpr int RANDOM_PLAYER_NAME_COUNT = 240;
    static constexpr int WINNER_MESSAGE_COUNT = 10;

    // Too many values in a table fail to compile, but too few do not: the missing ones at the end
    // silently become 0. The same holds for ByCar.
    template <typename T>
    using ByRound = std::array<T, GameConstants::TOTAL_LEVEL_ROUNDS>;
    template <typename T>
    using ByCar = std::array<T, GameConstants::TOTAL_GAME_CARS>;

    static constexpr ByRound<int> ROUNDS_PER_CARS{10, 12, 14};
    static constexpr ByRound<float> ROUNDS_TARGET_CARS_PROPORTION{0.5f, 0.6f, 0.7f};

    // A by-round table's entry. A round index outside the table (only a fault of the game can make
    // one: stored and replayed progress are checked when read) plays as the first round, as a stored
    // index out of range reads.
    template <typename T>
    static constexpr const T& ForRound(const ByRound<T>& table, int round) {
        // The range test comes before the cast because -1 as size_t would be a huge index. For
        // ROUNDS_PER_CARS, round 2 gives 14, while rounds 3 and -1 both give entry 0, which is 10.
        // The result is a reference into the table, so a temporary table must not be passed.
        return table[round >= 0 && round < GameConstants::TOTAL_LEVEL_ROUNDS ? static_cast<size_t>(round)
                                                                             : 0];
    }

    // Car 0 costs nothing and is also the index DataStorage returns when none is stored. Prices do
    // not rise with the index: car 14 costs 2500 and car 15 costs 2000, so the order must not be
    // taken as a ranking.
    static constexpr ByCar<int> PLAYER_CARS_COST{0,   250,  400, 500, 600,  1000, 500,  600,
                                                 750, 1000, 800, 900, 1000, 1200, 2500, 2000};
    // The by-car tables line up by position. Car 14, for example, has cost 2500, speed 15, drift
    // 5, weight 2.0 and height 1.0, so inserting or moving a car means the same change in each of
    // them.
    static constexpr ByCar<float> PLAYER_CARS_SPEED{12, 12, 10, 13, 13, 14, 12, 14,
                                                    14, 10, 15, 15, 16, 14, 15, 18};
    static constexpr ByCar<float> PLAYER_CARS_DRIFT{4, 5, 4, 6, 6, 6, 4, 5, 6, 3, 6, 6, 7, 5, 5, 7};
    static constexpr ByCar<float> PLAYER_CARS_WEIGHT{1.0f, 1.2f, 1.3f, 0.7f, 0.9f, 1.0f, 1.3f, 1.2f,
                                                     0.8f, 1.5f, 0.9f, 1.0f, 1.0f, 1.4f, 2.0f, 1.2f};
    // Heights differ per model, from 0.5 for car 12 to 1.3 for car 9, so one shared value would
    // not fit.
    static constexpr ByCar<float> CARS_Y_POSITION{0.75f, 0.7f, 0.85f, 0.55f, 0.7f, 0.9f, 0.65f, 0.8f,
                                                  0.65f, 1.3f, 0.7f,  0.55f, 0.5f, 0.8f, 1.0f,  0.65f};
    // The rows give three channels and leave the fourth to the default of eng::Color. A default
    // colour need not be a colour option: the one of car 4, {0.69, 0.05, 0.13}, is in no row of
    // CAR_COLOR_OPTIONS, so it cannot be expressed as a colour index.
    static constexpr ByCar<ColorRgba> CARS_DEFAULT_COLOR{{
        {1, 0, 0},
        {0.77f, 0.59f, 0},
        {0.72f, 0, 0.02f},
        {0.99f, 0.12f, 0.47f},
        {0.69f, 0.05f, 0.13f},
        {1, 1, 1},
        {1, 0, 0},
        {0, 0, 0},
        {0.09f, 0.09f, 0.09f},
        {0.72f, 0.65f, 0},
        {0.05f, 0.7f, 0.75f},
        {0.8f, 0, 0},
        {0, 0.38f, 0.89f},
        {0, 0.17f, 0.84f},
        {0, 0.4f, 1},
        {0.15f, 0.2f, 0.84f},
    }};

    // Rows repeat on purpose (0, 9 and 53; 4 and 28; 41 and 58): the stored colour index
    // points at a row, and the garage steps through every row.
    static constexpr std::array<ColorRgba, CAR_COLOR_OPTION_COUNT> CAR_COLOR_OPTIONS{{
        {1, 0, 0},                 // 0
        {1, 1, 1},                 // 1
        {0.77f, 0.59f, 0},         // 2
        {0, 0.4f, 1},              // 3
        {0, 0, 0},                 // 4
        {0.72f, 0.65f, 0},         // 5
        {0.72f, 0, 0.02f},         // 6
        {0, 0.38f, 0.89f},         // 7
        {0.8f, 0, 0},              // 8
        {1, 0, 0},                 // 9
        {0.99f, 0.12f, 0.47f},     // 10
        {0, 0.17f, 0.84f},         // 11
        {0.05f, 0.7f, 0.75f},      // 12
        {0.09f, 0.09f, 0.09f},     // 13
        {0.15f, 0.2f, 0.84f},      // 14
        {1, 0.941f, 0.96f},        // 15
        {0.235f, 0.701f, 0.443f},  // 16
        {0.96f, 0.96f, 0.96f},     // 17
        {1, 0.87f, 0.678f},        // 18
        {1, 0.078f, 0.576f},       // 19
        {0.58f, 0, 0.827f},        // 20
        {0.933f, 0.909f, 0.666f},  // 21
        {0.941f, 0.501f, 0.501f},  // 22
        {0, 0.392f, 0},            // 23
        {0.627f, 0.321f, 0.176f},  // 24
        {0, 0, 0.501f},            // 25
        {0.254f, 0.411f, 0.882f},  // 26
        {0.18f, 0.545f, 0.341f},   // 27
        {0, 0, 0},                 // 28
        {0, 1, 0},                 // 29
        {0, 0.98f, 0.603f},        // 30
        {0.87f, 0.721f, 0.529f},   // 31
        {0.862f, 0.078f, 0.235f},  // 32
        {0.698f, 0.133f, 0.133f},  // 33
        {0.282f, 0.819f, 0.8f},    // 34
        {1, 0, 1},                 // 35
        {0.662f, 0.662f, 0.662f},  // 36
        {0, 0, 0.803f},            // 37
        {0.501f, 0, 0.501f},       // 38
        {1, 0.627f, 0.478f},       // 39
        {0.941f, 0.901f, 0.549f},  // 40
        {0, 0.749f, 1},            // 41
        {0.274f, 0.509f, 0.705f},  // 42
        {1, 0.411f, 0.705f},       // 43
        {0.854f, 0.647f, 0.125f},  // 44
        {0.6f, 0.4f, 0.8f},        // 45
        {0.501f, 0.501f, 0},       // 46
        {0.678f, 1, 0.184f},       // 47
        {0.098f, 0.098f, 0.439f},  // 48
        {1, 0.388f, 0.278f},       // 49
        {0, 0.545f, 0.545f},       // 50
        {1, 1, 0},                 // 51
        {0.972f, 0.972f, 1},       // 52
        {1, 0, 0},                 // 53
        {1, 0.498f, 0.313f},       // 54
        {0.133f, 0.545f, 0.133f},  // 55
        {0.913f, 0.839f, 0.419f},  // 56
        {0.447f, 0.184f, 0.215f},  // 57
        {0, 0.749f, 1},            // 58
        {0.843f, 0.231f, 0.011f},  // 59
        {1, 0.8f, 0},              // 60
    }};

    // First the plain first names, then the screen names.
    static const std::array<std::string_view, RANDOM_PLAYER_NAME_COUNT> RANDOM_PLAYER_NAMES;
    // Only const, unlike the number tables, so the texts need one definition outside the struct.
    // That definition must use the same count, and rows left out there would be empty views.
    static const std::array<std::string_view, WINNER_MESSAGE_COUNT> WINNER_MESSAGES;
};

}  // namespace kurvo
