/*
 * Supplies the text tables that DataCollection declares but does not define: the pool of player
 * names and the winner messages. Two private lists of names are checked for size and joined by
 * JoinNames while compiling, so the finished table is constant data before any code runs.
 * FillLobby in the game controller then draws from it by index. The entries are views of string
 * literals, which live as long as the program, so a view can be kept without copying the text.
 */
#include "game/data/DataCollection.h"

#include <cstddef>
#include <iterator>

namespace kurvo {
namespace {

// The static_assert below pins this list to 100 entries, so it fills indexes 0 to 99 of the joined
// table. Adding or removing a name here also means changing that check and
// RANDOM_PLAYER_NAME_COUNT.
constexpr std::string_view FIRST_NAMES[] = {
    "Amara",  "Aiko",   "Bjorn",   "Chiara",  "Dmitri",    "Emeka",   "Farah",   "Giulia",  "Hana",
    "Ingrid", "Javier", "Kenji",   "Leilani", "Mateo",     "Nadia",   "Oskar",   "Priya",   "Quentin",
    "Rafael", "Sakura", "Tariq",   "Ulla",    "Valentina", "Wanjiru", "Xiomara", "Yusuf",   "Zeynep",
    "Anika",  "Bruno",  "Camila",  "Dario",   "Elif",      "Femi",    "Goran",   "Hiroshi", "Ines",
    "Jonas",  "Kaveh",  "Lucia",   "Malik",   "Nikolai",   "Olga",    "Pedro",   "Ravi",    "Sven",
    "Tamar",  "Umar",   "Vera",    "Wei",     "Ximena",    "Yara",    "Zoltan",  "Aleksi",  "Beatriz",
    "Chidi",  "Daria",  "Esteban", "Freya",   "Gael",      "Helga",   "Ivan",    "Jana",    "Kofi",
    "Lars",   "Mei",    "Nuno",    "Orla",    "Pavel",     "Rania",   "Sami",    "Teodor",  "Uma",
    "Viktor", "Wiremu", "Yannick", "Zainab",  "Ayasha",    "Bogdan",  "Carmen",  "Dong",    "Eero",
    "Fatima", "Gunnar", "Hamid",   "Isabel",  "Joaquin",   "Kalani",  "Liam",    "Milan",   "Noor",
    "Odile",  "Paulo",  "Rustam",  "Siobhan", "Thiago",    "Ulrich",  "Vanya",   "Yuki",    "Zara",
    "Arjun",
};

// These follow the first names in the joined table: "Rusty Piston" lands at index 100 and
// "Midnight Cruiser" at 239.
constexpr std::string_view SCREEN_NAMES[] = {
    "Rusty Piston",    "Gravel Queen",  "NoBrakes",          "Turbo Taco",     "Night Owl",
    "Crimson Comet",   "Lucky Bolt",    "Drift Wizard",      "Iron Sprout",    "Velvet Thunder",
    "Mud Puddle",      "Sir Honksalot", "Neon Fox",          "Burnt Toast",    "Pixel Pirate",
    "Captain Skid",    "Moss Rider",    "Frosty Fender",     "Banana Peel",    "Wild Card",
    "Sunny Side Up",   "Chrome Dome",   "Rocket Sock",       "Paper Tiger",    "Dusty Road",
    "Big Bad Bumper",  "Glitter Bomb",  "Tiny Tank",         "Salty Pretzel",  "Hot Sauce",
    "Lemon Drop",      "Cosmic Noodle", "Grumpy Gear",       "Thunder Duck",   "Ghost Pepper",
    "Stormy Petrel",   "Red Kettle",    "Blue Marble",       "Wobbly Wheel",   "Shadow Hare",
    "Spark Plug",      "Honey Badger",  "Dizzy Lemur",       "Kraken",         "Zigzag",
    "Boomerang",       "Nitro Nana",    "GearHead",          "Lazy Lion",      "Brave Toaster",
    "Jelly Bean",      "Savage Sheep",  "Cloud Surfer",      "Clover Kid",     "Pebble Dash",
    "Smoky Quartz",    "Magma Monk",    "Polar Bear",        "Tofu Ninja",     "Sneaky Snail",
    "Cactus Hug",      "Dune Buggy",    "Lava Lamp",         "Rubber Duck",    "Wasabi",
    "Bolt Bandit",     "Crash Test",    "Mighty Mango",      "Zero Chill",     "Fast Lane Fred",
    "SlowPoke",        "Velvet Glove",  "Quantum Cat",       "Turnip Lord",    "Mr Wiggles",
    "Dark Horse",      "Golden Goose",  "Happy Hubcap",      "Rally Rat",      "Road Gremlin",
    "Echo Valley",     "Foggy Mirror",  "Pickle Jar",        "Crunchy Leaf",   "Sly Wolf",
    "Atomic Pear",     "Mister Fuzz",   "Sugar Cube",        "Nine Lives",     "The Bulldozer",
    "Lone Pine",       "Iron Walrus",   "Volt Vixen",        "Purple Yeti",    "Hungry Moose",
    "Lady Luck",       "Doctor Drift",  "Professor Pothole", "Captain Gravel", "Queen Bee",
    "Coiled Cobra",    "OverSteer",     "VroomVroom",        "SkidMarkz",      "ToastyBoi",
    "nightCrow",       "LilBumper",     "RampScamp",         "xXDrifterXx",    "Mint Condition",
    "Rust Bucket",     "Grease Monkey", "Hazard Lights",     "Flat Tire",      "Dusk Raven",
    "Marble Fang",     "Copper Beetle", "Steel Petal",       "Angry Hedgehog", "Pudding Cup",
    "Hollow Moon",     "Tangerine Sky", "Bitter Almond",     "Frozen Peach",   "Rolling Pin",
    "Silver Sprocket", "Buzzing Wasp",  "Gentle Giant",      "Ember Heart",    "Jade Dragon",
    "Popcorn Panic",   "King Of Ramps", "Tumbleweed",        "Wild Ginger",    "Snowy Peak",
    "Ivory Tusk",      "Loud Muffler",  "Crooked Grin",      "Zesty Lime",     "Midnight Cruiser",
};

// Fixes where the plain names end and the screen names begin, which the total below cannot do: 99
// and 141 would also add up to 240.
static_assert(std::size(FIRST_NAMES) == 100);
// 100 + 140 = 240. With too few names the tail of the joined array would stay as empty views; with
// too many, JoinNames would write past its end.
static_assert(std::size(FIRST_NAMES) + std::size(SCREEN_NAMES) == DataCollection::RANDOM_PLAYER_NAME_COUNT);

// Runs at compile time, since its result initialises a constinit object. One running index crosses
// both loops: it leaves the first at 100 and the second at 240.
constexpr std::array<std::string_view, DataCollection::RANDOM_PLAYER_NAME_COUNT> JoinNames() {
    // The braces value-initialise the array, which a constexpr function needed before C++20 and
    // which gives unfilled slots a defined, empty value.
    std::array<std::string_view, DataCollection::RANDOM_PLAYER_NAME_COUNT> all{};
    std::size_t next = 0;
    for (std::string_view name : FIRST_NAMES) all[next++] = name;
    for (std::string_view name : SCREEN_NAMES) all[next++] = name;
    return all;
}

}  // namespace

// constinit makes the build fail if this ever needs run-time initialisation, so static objects
// elsewhere can read the names without depending on initialisation order.
constinit const std::array<std::string_view, DataCollection::RANDOM_PLAYER_NAME_COUNT>
    DataCollection::RANDOM_PLAYER_NAMES = JoinNames();

// The array size comes from WINNER_MESSAGE_COUNT, not from the list. An eleventh message fails to
// compile until the count is raised, but removing one compiles and leaves an empty message at the
// end.
constinit const std::array<std::string_view, DataCollection::WINNER_MESSAGE_COUNT>
    DataCollection::WINNER_MESSAGES{
        "A mighty Legend has awakened!",
        "All hail the ruler supreme!",
        "Anddd the newww world champion issss!",
        "Yassss Omds you won?! Woop woopp, Skkra skrra pop poppp",
        "Bring on them trophies boy!",
        "We will we willl rock ya!",
        "Gotta win em all\u2019",
        "I am now Top of the food chain!",
        "Extremely talented, watch that space! ",
        "The new leader is born",
    };

}  // namespace kurvo
