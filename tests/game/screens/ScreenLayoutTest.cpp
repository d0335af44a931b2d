// Every screen at every window shape, filled with every text the game can put on it: no text
// overflows its rect, no two siblings overlap, nothing leaves the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/DataCollection.h"
#include "tests/game/screens/UiRig.h"

namespace {

using kurvo::DataCollection;
using test::UiRig;

// A window size in pixels; the name is used only in failure messages.
struct Shape {
    const char* name;
    int width, height;
};

const Shape SHAPES[] = {
    {"16:9", 1280, 720},     {"16:9 full HD", 1920, 1080}, {"4:3", 1024, 768},
    {"19.5:9", 2340, 1080},  {"21:9", 2520, 1080},         {"16:10", 1280, 800},
    {"portrait", 720, 1280}, {"small portrait", 400, 710}, {"square", 900, 900},
};

// The widest characters a name field lets through, and a name typed in another script.
const std::string WIDE_NAME(16, 'W');
const std::string CJK_NAME =
    "\xE9\xBE\x8D\xE5\x90\x8D\xE5\xAD\x97\xE5\xBE\x88\xE9\x95\xBF\xE7\x9A\x84"
    "\xE8\xBD\xA6\xE6\x89\x8B\xE7\x8E\x8B\xE8\x80\x85\xE9\xBE\x8D\xE5\x90\x8D"
    "\xE5\xAD\x97\xE5\xBE\x88";  // 16 characters

// Every name a label may have to show: the game's own list plus the two extreme names. It is built
// anew on each call, so callers may change their copy.
std::vector<std::string> Names() {
    std::vector<std::string> names(DataCollection::RANDOM_PLAYER_NAMES.begin(),
                                   DataCollection::RANDOM_PLAYER_NAMES.end());
    names.push_back(WIDE_NAME);
    names.push_back(CJK_NAME);
    return names;
}

// Puts each name into a fixed sentence, one line per name: "14/14 " and " joined!" around the wide
// name give "14/14 WWWWWWWWWWWWWWWW joined!".
std::vector<std::string> Prefixed(const std::string& before, const std::string& after) {
    std::vector<std::string> lines;
    for (const std::string& name : Names()) {
        std::string line = before;
        line.append(name).append(after);
        lines.push_back(std::move(line));
    }
    return lines;
}

// A text to fill (path below the screen's root) and every content it can get.
struct Fill {
    // The path is looked up from the screen's root. The values are put in one after another, and
    // each is checked before the next replaces it.
    std::string path;
    std::vector<std::string> values;
};

// One way a screen is shown: objects switched on or off, and the texts it then carries.
struct State {
    // The on list is applied before the off list, so an object named in both would end up off.
    // Objects in neither keep the state they were loaded with, so states that differ in a part
    // must name it on one side or the other.
    const char* name;
    std::vector<std::string> on, off;
    std::vector<Fill> fills;
    bool switchesOn = true;  // the state every switch on the screen shows
};

struct ScreenCase {
    const char* screen;
    std::vector<State> states;
};

// Costs are shown as plain digits without separators, so to_string gives the text to measure.
std::vector<std::string> Costs() {
    std::vector<std::string> costs;
    for (int cost : DataCollection::PLAYER_CARS_COST) costs.push_back(std::to_string(cost));
    return costs;
}

// The shortest and the longest number for each counter of the top bar. The main menu and the
// garage both start from this list and add their own texts.
std::vector<Fill> Statistics() {
    return {{"TopBar/Coins/CoinsText", {"0", "9999999"}},
            {"TopBar/Wins/WinsText", {"0", "999999"}},
            {"TopBar/Level/LevelText", {"1", "99999"}}};
}

// The table of everything the test shows: 10 screens with 16 states between them. A new screen, or
// a new text on a screen, needs an entry here; otherwise only the text it was loaded with is
// measured, or nothing at all.
std::vector<ScreenCase> Cases() {
    std::vector<Fill> menu = Statistics();
    menu.push_back({"Column/Round/RoundText", {"Round-1", "Round-3"}});
    menu.push_back({"Column/NameField", {WIDE_NAME, CJK_NAME, "Professor Pothol"}});
    std::vector<Fill> garage = Statistics();
    garage.push_back({"TopBar/Round/RoundText", {"Round-3"}});
    garage.push_back({"Buy/Price/CostText", Costs()});
    // Uses the longest count with every name, so the longest line is among them.
    std::vector<std::string> joined = Prefixed("14/14 ", " joined!");
    joined.push_back("Lobby Full!");
    std::vector<std::string> messages(DataCollection::WINNER_MESSAGES.begin(),
                                      DataCollection::WINNER_MESSAGES.end());
    const std::vector<std::string> rank{"Rank: 1/10", "Rank: 14/14"};
    const std::vector<std::string> kills{"Kill: 0", "Kill: 9999"};
    // Shared by the two screens that have switches. Each switch is laid out in both positions,
    // because its knob or label may differ between them.
    const State toggles[] = {{"switches on", {}, {}, {}, true}, {"switches off", {}, {}, {}, false}};
    return {
        {"MainMenu", {{"menu", {}, {}, menu}}},
        {"Garage",
         {{"locked car",
           {"Lock", "Buy/Price", "Buy/UnlockButton"},
           {"Buy/ChooseButton", "NotEnoughCoins"},
           garage},
          {"too few coins",
           {"Lock", "Buy/Price", "Buy/UnlockButton", "NotEnoughCoins"},
           {"Buy/ChooseButton"},
           garage},
          {"unlocked car",
           {"Buy/ChooseButton"},
           {"Lock", "Buy/Price", "Buy/UnlockButton", "NotEnoughCoins"},
           garage}}},
        {"Lobby",
         {{"ready", {"Card/Ready"}, {"Card/Go"}, {{"Card/Joined", joined}}},
          {"go", {"Card/Go"}, {"Card/Ready"}, {{"Card/Joined", joined}}}}},
        {"HUD", {{"match", {"LeftHand", "RightHand"}, {}, {{"Kills/KillText", {"Kill:0", "Kill:9999"}}}}}},
        {"Victory", {{"win", {}, {}, {{"Message", messages}, {"Name", Names()}}}}},
        {"GameOver",
         {{"won",
           {"Box/Congratulations", "Box/CoinsReward"},
           {"Box/GameOverHeading", "Box/KilledBy"},
           {{"Box/Rank", rank}, {"Box/Kills", kills}}},
          {"lost",
           {"Box/GameOverHeading", "Box/KilledBy"},
           {"Box/Congratulations", "Box/CoinsReward"},
           {{"Box/Rank", rank}, {"Box/Kills", kills}, {"Box/KilledBy/Line", Prefixed("Killed By: ", "")}}}}},
        {"GameContinue", {{"offer", {}, {}, {}}}},
        {"QuitDialog", {{"question", {}, {}, {}}}},
        {"PauseDialog", {toggles[0], toggles[1]}},
        {"SettingsDialog", {toggles[0], toggles[1]}},
    };
}

// A screen rect that the test compares: x, y of the lower-left corner, width, height, in pixels.
struct Box {
    // x0, y0 is the lower-left corner and x1, y1 the upper-right one, with y growing upwards.
    float x0, y0, x1, y1;
    // The shared part must exceed half a pixel on both axes. Boxes from 0 to 100 and from 99.8 to
    // 200 share 0.2 and pass as neighbours; boxes that lie apart give a negative number.
    bool Overlaps(const Box& o) const {
        constexpr float SLACK = 0.5f;
        return std::min(x1, o.x1) - std::max(x0, o.x0) > SLACK &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > SLACK;
    }
    // Each edge may stick out by up to half a pixel, which forgives rounding in the layout.
    bool Inside(const Box& o) const {
        constexpr float SLACK = 0.5f;
        return x0 >= o.x0 - SLACK && y0 >= o.y0 - SLACK && x1 <= o.x1 + SLACK && y1 <= o.y1 + SLACK;
    }
};

Box BoxOf(const eng::ui::ScreenRect& r) {
    return {r.min.x, r.min.y, r.max().x, r.max().y};
}

// Coordinates are cut to whole pixels, so an overhang of less than a pixel may not show in the
// message.
std::string Describe(const Box& b) {
    return "[" + std::to_string(static_cast<int>(b.x0)) + "," + std::to_string(static_cast<int>(b.y0)) +
           " .. " + std::to_string(static_cast<int>(b.x1)) + "," + std::to_string(static_cast<int>(b.y1)) +
           "]";
}

// A snapshot of where the UI nodes lie, with the checks made on it. Rects are copied once, but
// texts are read from the live objects, so changing a text later needs no new Layout, while
// switching objects on or off does.
class Layout {
public:
    // Keeps only a reference to the fonts, so they must outlive this object.
    Layout(UiRig& rig, const eng::FontSet& fonts) : fonts(fonts) {
        eng::ui::VisitUi(rig.f.engine, [&](const eng::ui::UiNode& n) { nodes.emplace(n.object, n); });
    }

    // The part of the screen the text's letters cover, placed in its rect by its alignment.
    Box Ink(const eng::ui::UiNode& n, const eng::ui::Text& text) const {
        const eng::Font& font = text.bold ? *fonts.bold : *fonts.regular;
        // Measures the text as it is fitted to this rect at the node's scale, so text that shrinks
        // to fit is judged at its final size.
        const eng::FittedText& fit = text.Fitted(font, {n.rect.size.x, n.rect.size.y}, n.layout.scale.y);
        const Box r = BoxOf(n.rect);
        // Starts from left and upper alignment and moves the box for the others. A text 120 wide
        // centred in a rect from 0 to 200 starts at (0 + 200 - 120) / 2 = 40; one 30 high in the
        // middle of 0 to 50 has its top at (0 + 50 + 30) / 2 = 40 and its bottom at 10.
        float x0 = r.x0, y1 = r.y1;
        if (text.AlignH() == eng::ui::TextAlignH::Center) x0 = (r.x0 + r.x1 - fit.extent.x) * 0.5f;
        if (text.AlignH() == eng::ui::TextAlignH::Right) x0 = r.x1 - fit.extent.x;
        if (text.AlignV() == eng::ui::TextAlignV::Middle) y1 = (r.y0 + r.y1 + fit.extent.y) * 0.5f;
        if (text.AlignV() == eng::ui::TextAlignV::Lower) y1 = r.y0 + fit.extent.y;
        return {x0, y1 - fit.extent.y, x0 + fit.extent.x, y1};
    }

    // What a node shows: its text's letters, or its rect; nothing for a hidden or empty text.
    std::optional<Box> Extent(const eng::ui::UiNode& n) const {
        const auto* text = n.object->GetComponent<eng::ui::Text>();
        if (!text) return BoxOf(n.rect);
        // Tested before measuring: a text that shows no letters takes up no room and cannot
        // collide.
        if (!text->IsActiveAndEnabled() || text->text().empty()) return std::nullopt;
        return Ink(n, *text);
    }

    // Checks one text: it fits its rect and stays clear of every shown sibling.
    void CheckText(const eng::GameObject& object, const std::string& content) const {
        const auto* text = object.GetComponent<eng::ui::Text>();
        // Nothing to check for an object without a visible text, or one that was not in the UI
        // when the snapshot was taken. Such objects are passed over without a failure.
        if (!text || !text->IsActiveAndEnabled() || content.empty() || !nodes.count(&object)) return;
        const eng::ui::UiNode& n = nodes.at(&object);
        const Box ink = Ink(n, *text);
        EXPECT_TRUE(ink.Inside(BoxOf(n.rect)))
            << Path(object) << " \"" << content << "\" overflows: " << Describe(ink) << " in rect "
            << Describe(BoxOf(n.rect));
        // Repeated for each new content, since longer letters may reach a sibling that the earlier
        // text stayed clear of.
        CheckSiblings(object);
    }

    // Checks every shown node: on the screen, and clear of its siblings.
    void CheckAll(glm::vec2 screen) const {
        const Box whole{0, 0, screen.x, screen.y};
        for (const auto& [object, n] : nodes) {
            // Uses the node's whole rect, even for a text, so an empty margin must also stay on
            // the screen.
            EXPECT_TRUE(BoxOf(n.rect).Inside(whole))
                << Path(*object) << " leaves the screen: " << Describe(BoxOf(n.rect));
            if (const auto* text = object->GetComponent<eng::ui::Text>())
                CheckText(*object, text->text());
            else
                CheckSiblings(*object);
        }
    }

private:
    static std::string Path(const eng::GameObject& o) {
        std::string path = o.Name();
        // Climbs to the canvas and puts each parent's name in front; the canvas itself is left
        // out, giving paths such as "Buy/Price/CostText".
        for (const eng::Transform* t = o.GetTransform().parent();
             t && !t->Object().GetComponent<eng::ui::Canvas>(); t = t->parent())
            path.insert(0, t->Object().Name() + "/");
        return path;
    }

    // Pictures drawn from several shapes (a crown, a hand) overlap on purpose; a text or a
    // control must not overlap anything.
    static bool CarriesTextOrControl(const eng::GameObject& o) {
        // Looks down through the active children as well, so a plain panel that holds a button or
        // a text counts as one.
        if (o.GetComponent<eng::ui::Text>() || o.GetComponent<eng::ui::Selectable>()) return true;
        for (const eng::Transform* c : o.GetTransform().Children())
            if (c->Object().activeInHierarchy() && CarriesTextOrControl(c->Object())) return true;
        return false;
    }

    void CheckSiblings(const eng::GameObject& object) const {
        const eng::Transform* parent = object.GetTransform().parent();
        // A root object has no siblings, and a node outside the snapshot has no rect to compare.
        if (!parent || !nodes.count(&object)) return;
        const std::optional<Box> mine = Extent(nodes.at(&object));
        if (!mine) return;
        // Only children of the same parent are compared. Texts in two different panels are covered
        // through the rects of those panels, and a child lying on its own parent is no overlap.
        for (const eng::Transform* c : parent->Children()) {
            const eng::GameObject& other = c->Object();
            if (&other == &object || !nodes.count(&other)) continue;
            // A pair is skipped only if neither side carries a text or control; one such side is
            // enough for the check.
            if (!CarriesTextOrControl(object) && !CarriesTextOrControl(other)) continue;
            const std::optional<Box> theirs = Extent(nodes.at(&other));
            if (!theirs) continue;
            // Does not stop the test, so one run reports every collision. The same pair can be
            // reported twice, once from each side, when all nodes are checked.
            EXPECT_FALSE(mine->Overlaps(*theirs)) << Path(object) << " " << Describe(*mine) << " overlaps "
                                                  << Path(other) << " " << Describe(*theirs);
        }
    }

    const eng::FontSet& fonts;
    std::map<const eng::GameObject*, eng::ui::UiNode> nodes;
};

eng::GameObject* Find(eng::GameObject& screen, const std::string& path) {
    eng::Transform* t = screen.GetTransform().Find(path);
    // A wrong path in the table counts as a failure but lets the caller go on with the remaining
    // objects.
    if (!t) ADD_FAILURE() << screen.Name() << "/" << path << " is missing";
    return t ? &t->Object() : nullptr;
}

TEST(ScreenLayout, EveryTextFitsAndNothingOverlapsOnEveryWindowShape) {
    std::string error;
    auto fonts = eng::FontSet::LoadDefault(error);
    // Without the fonts no text can be measured, so the test ends here.
    ASSERT_TRUE(fonts) << error;
    const std::vector<ScreenCase> cases = Cases();
    for (const Shape& shape : SHAPES) {
        for (const ScreenCase& c : cases) {
            for (const State& state : c.states) {
                SCOPED_TRACE(std::string(c.screen) + ", " + state.name + ", at " + shape.name + " (" +
                             std::to_string(shape.width) + "x" + std::to_string(shape.height) + ")");
                // A new rig for each combination, 9 shapes by 16 states, so no switch or text is
                // left over from the previous state.
                UiRig rig(shape.width, shape.height);
                eng::Ref<eng::GameObject> field;
                eng::GameObject* screen = rig.Load(c.screen, field);
                ASSERT_NE(screen, nullptr);
                // Only the layout is looked at: the screen's controller stays out of it.
                for (const auto& component : screen->Components())
                    if (!dynamic_cast<eng::ui::Graphic*>(component.get()) &&
                        !dynamic_cast<eng::ui::RectTransform*>(component.get()))
                        component->SetEnabled(false);
                screen->SetActive(true);
                for (const std::string& path : state.on)
                    if (eng::GameObject* o = Find(*screen, path)) o->SetActive(true);
                for (const std::string& path : state.off)
                    if (eng::GameObject* o = Find(*screen, path)) o->SetActive(false);
                std::vector<eng::ui::Toggle*> toggles;
                screen->GetComponentsInChildren(toggles);
                // Set before the snapshot below, so that any rect or visibility depending on the
                // switch is already in place.
                for (eng::ui::Toggle* toggle : toggles) toggle->SetIsOn(state.switchesOn);
                const Layout layout(rig, *fonts);
                // Checks the screen with the texts it was loaded with. The fills then check only
                // the text that changed and its siblings.
                layout.CheckAll({static_cast<float>(shape.width), static_cast<float>(shape.height)});
                for (const Fill& fill : state.fills) {
                    eng::GameObject* object = Find(*screen, fill.path);
                    if (!object) continue;
                    // A name field shows what it is given in its text, and hides its placeholder.
                    auto* field = object->GetComponent<eng::ui::InputField>();
                    eng::ui::Text* text =
                        field ? field->textComponent.Get() : object->GetComponent<eng::ui::Text>();
                    // Ends the whole test, unlike a missing object, which only skips its fill.
                    ASSERT_NE(text, nullptr) << fill.path;
                    for (const std::string& value : fill.values) {
                        if (field)
                            field->SetText(value);
                        else
                            text->SetText(value);
                        // Checks what the text component now holds, not the value passed in,
                        // because an input field decides for itself what it shows.
                        layout.CheckText(text->Object(), text->text());
                    }
                }
            }
        }
    }
    // A rival's name tag hangs in the world, sized against a 1080-line screen on any shape.
    UiRig rig;
    eng::GameObject* rival =
        eng::Instantiate("@templates/cars/ai/Car00", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_NE(rival, nullptr);
    eng::GameObject* tag = Find(*rival, "NameLabel");
    ASSERT_NE(tag, nullptr);
    auto* text = tag->GetComponent<eng::ui::Text>();
    // The tag is measured outside Layout: its sizeDelta is taken as the box and the scale is 1, so
    // no window shape enters into it.
    const auto* rect = tag->GetComponent<eng::ui::RectTransform>();
    ASSERT_TRUE(text && rect) << "the name tag needs a text and a rect to fit it in";
    for (const std::string& name : Names()) {
        text->SetText(name);
        const eng::FittedText& fit = text->Fitted(*fonts->bold, rect->sizeDelta, 1.0f);
        // The text must be set to shrink to its box, and no half pixel is allowed here, unlike on
        // the screens.
        EXPECT_TRUE(text->bestFit && fit.extent.x <= rect->sizeDelta.x && fit.extent.y <= rect->sizeDelta.y)
            << "name tag \"" << name << "\" is " << fit.extent.x << " x " << fit.extent.y;
    }
}

}  // namespace
