/*
 * Gives names to the fixed values the game code shares, all known at compile time. Some reach
 * beyond the code: the tags have to match those on the game objects, and the key texts have to
 * match what is already saved on a device. The counts set the table sizes in DataCollection and
 * the index limits in DataStorage, so changing one affects both.
 */
#pragma once
#include <string_view>

#include "game/data/ColorRgba.h"

namespace kurvo {

// Named constants of the game: tags, stored-progress keys, counts, rewards and timings.
struct GameConstants {
    GameConstants() = delete;

    // Tags are compared as text. If one differs from the object's tag nothing reports it:
    // PlayerCarMovement, for example, would simply ignore the contact.
    static constexpr std::string_view TAG_WALL = "Wall";
    static constexpr std::string_view TAG_FIELD = "Field";
    static constexpr std::string_view TAG_ENEMY = "Enemy";
    static constexpr std::string_view TAG_PLAYER = "Player";
    static constexpr std::string_view TAG_TEMP_TARGET = "TempTarget";
    static constexpr std::string_view TAG_REBOUNCER = "Rebouncer";
    static constexpr std::string_view TAG_OBSTACLE = "Obstacle";
    static constexpr std::string_view TAG_UNDER_GROUND = "UnderGround";
    static constexpr std::string_view TAG_GROUND = "Ground";
    static constexpr std::string_view TAG_DIP = "Dip";
    static constexpr std::string_view TAG_SHIELD = "Shield";

    // Changing the text of a key cuts off the value saved under the old one, which then reads as
    // its default.
    static constexpr std::string_view PLAYERPREF_CURRENT_ROUND_INDEX = "CurrentRoundIndex";
    static constexpr std::string_view PLAYERPREF_CURRENT_LEVEL_NUMBER = "CurrentLevelNumber";
    static constexpr std::string_view PLAYERPREF_PLAYER_CAR_INDEX = "PlayerCarIndex";
    static constexpr std::string_view PLAYERPREF_PLAYER_CAR_COLOR_INDEX = "PlayerCarColorIndex";
    static constexpr std::string_view PLAYERPREF_HUMAN_PLAYER_NAME = "HumanPlayerName";
    static constexpr std::string_view PLAYERPREF_EARNED_COINS = "EarnedCoins";
    static constexpr std::string_view PLAYERPREF_TOTAL_GAME_WON = "TotalGameWon";
    static constexpr std::string_view PLAYERPREF_ENABLE_SOUNDS = "EnableSounds";
    // The stored key really is plural; earlier installs wrote it that way.
    static constexpr std::string_view PLAYERPREF_ENABLE_MUSIC = "EnableMusics";
    static constexpr std::string_view PLAYERPREF_ENABLE_VIBRATE = "EnableVibrate";
    // Prefix of the per-car keys; the car index follows in decimal.
    static constexpr std::string_view PLAYERPREF_CAR_LOCK_STATUS = "CarLockStatus";
    static constexpr std::string_view PLAYERPREF_GAME_FIRST_RUN = "GameFirstRun";

    // Sizes the by-car tables and limits the stored car index to 15. Raising it without adding
    // table entries still compiles, but the new car would have cost 0 and speed 0.
    static constexpr int TOTAL_GAME_CARS = 16;
    // Lies just below the first colour row, so it can share the stored index with rows 0 to 60
    // without clashing.
    static constexpr int NO_COLOR = -1;
    static constexpr int OFF_STAT = 0;
    // Also the default for sounds, music and vibration, so all three are on until the player
    // changes them.
    static constexpr int ON_STAT = 1;
    static constexpr int GAME_WIN_COINS_REWARD = 80;
    static constexpr int GAME_FIRST_RUN_COINS_REWARD = 50;
    static constexpr float CHANGE_TARGET_CAR_TIME = 8.0f;
    static constexpr float AI_CAR_COLLISION_IMPULSE = 6.0f;
    // Returned by PlayerCarMovement::CollisionImpulse; slightly below the 6.0 for AI cars.
    static constexpr float PLAYER_CAR_COLLISION_IMPULSE = 5.0f;
    // Three rounds mean stored indices 0 to 2 and three entries in each by-round table.
    static constexpr int TOTAL_LEVEL_ROUNDS = 3;
    static constexpr float SHIELD_POWERUP_TIME = 15.0f;
    // Lower and higher end of one span, 20 to 40; keep them in this order when tuning. The hole
    // creation times below form the same kind of pair.
    static constexpr float SHIELD_SPAWN_LOWER_TIME = 20.0f;
    static constexpr float SHIELD_SPAWN_HIGHER_TIME = 40.0f;
    static constexpr float SHIELD_INCR_MASS = 0.75f;
    static constexpr float SHIELD_SPEED_INCR = 2.0f;
    static constexpr float GAME_CONTINUE_WAIT_TIME = 5.0f;
    static constexpr float INSTRUCTION_WAIT_TIME = 0.3f;
    static constexpr float HOLE_CREATION_LOWER_TIME = 30.0f;
    static constexpr float HOLE_CREATION_HIGHER_TIME = 50.0f;
    // Returned as the name when none is stored.
    static constexpr std::string_view DEFAULT_PLAYER_NAME = "Player";
    static constexpr int REWARDED_VIDEO_COINS_EARNING = 100;
    static constexpr int REWARDED_VIDEO_CARS_LIMIT = 4;
    static constexpr int ALL_AI_CARS_UNLOCKED_LEVEL = 13;

    static constexpr ColorRgba COLLISION_FLASH_COLOR{0.8f, 0.8f, 0.8f, 1};
    static constexpr ColorRgba SHIELD_COLLISION_FLASH_COLOR{1, 1, 0.4f, 1};
};

}  // namespace kurvo
