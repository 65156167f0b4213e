// Items, trigger zones and the end flag on small scenes built in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/scene/scene.h"

namespace {

using game::Creature;
using game::Figure;
using game::Scene;

// Builds scenes by hand without any file. addFigure registers a figure as an item, the hero or the
// end flag from its name alone, and the tests then call the scene's update methods directly with
// hero coordinates.
class LevelObjects : public ::testing::Test {
protected:
    // Starts again with an empty scene (for tables of cases).
    void freshScene() { scene = std::make_unique<Scene>(); }

    Figure& addFigure(const std::string& name, float x, float y) {
        auto f = std::make_shared<Figure>();
        f->name = name;
        f->owner = scene.get();
        f->variables.create("x", x);
        f->variables.create("y", y);
        scene->figures.push_back(f);
        // rfind at position 0 is a prefix test, so "ITEM_KULCS" counts as an item and "MY_ITEM"
        // does not.
        if (name.rfind("ITEM", 0) == 0) scene->items.push_back(f.get());
        if (name == "Pirkel") scene->hero = f.get();
        if (name == "FLAG_END") scene->endFlag = f.get();
        return *f;
    }
    Creature& addCreature(float x, float y) {
        scene->creatures.push_back(std::make_unique<Creature>());
        Creature& c = *scene->creatures.back();
        c.x = x;
        c.y = y;
        return c;
    }
    float var(const std::string& name) const {
        const float* v = scene->variables.lookup(name);
        // -1 for a missing variable, so a check against 0 or 1 fails rather than passing by
        // accident.
        return v ? *v : -1.0f;
    }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

TEST_F(LevelObjects, ItemsArePickedUpOnlyStrictlyWithinFiftyUnits) {
    struct Case {
        int hx, hy;
        bool picked;
    };
    // The item sits at 500, 300. The limit is under 50 on each axis separately: 549, 349 is picked
    // although it lies about 69 away in a straight line, while 550 or 350 on either axis is not.
    const Case cases[] = {{549, 300, true},  {550, 300, false}, {451, 300, true},  {450, 300, false},
                          {500, 349, true},  {500, 350, false}, {500, 251, true},  {500, 250, false},
                          {500, 300, true},  {549, 349, true},  {550, 349, false}, {-500, -300, false}};
    for (const Case& c : cases) {
        freshScene();
        addFigure("Pirkel", 0, 0);
        Figure& item = addFigure("ITEM_KULCS", 500, 300);
        scene->variables.create("ITEM_KULCS", 0.0f);
        scene->updateItems(c.hx, c.hy, 0.0f);
        EXPECT_EQ(var("ITEM_KULCS"), c.picked ? 1.0f : 0.0f) << "hero at " << c.hx << ", " << c.hy;
        // A picked item starts fading at 0.6 opacity per second.
        EXPECT_EQ(item.fadeRate, c.picked ? -0.6f : 0.0f) << "hero at " << c.hx << ", " << c.hy;
    }
}

TEST_F(LevelObjects, PickedItemFadesOutBecomesInactiveAndCannotBeTakenAgain) {
    addFigure("Pirkel", 0, 0);
    Figure& item = addFigure("ITEM_HAMBI", 0, 0);
    scene->health = 8;
    // Health 8 sends the food to the reserve. The pick-up call's own 0.1 s does not fade the item:
    // after the next 0.5 s the opacity is 1 - 0.6 × 0.5 = 0.7.
    scene->updateItems(0, 0, 0.1f);
    EXPECT_EQ(scene->reserve, 1);
    scene->updateItems(0, 0, 0.5f);
    EXPECT_NEAR(item.opacity, 0.7f, 1e-6f);
    EXPECT_EQ(scene->reserve, 1) << "a fading item is not picked up again";
    EXPECT_TRUE(item.active);
    scene->updateItems(0, 0, 0.5f);
    // After 1.5 s the opacity is 1 - 0.9 = 0.1, so the item is still active.
    scene->updateItems(0, 0, 0.5f);
    EXPECT_TRUE(item.active);
    scene->updateItems(0, 0, 0.2f);  // 1.7 s after the pick-up: below 0
    EXPECT_FALSE(item.active);
    EXPECT_EQ(item.opacity, 0.0f);
    EXPECT_EQ(item.fadeRate, 0.0f);
    // An inactive item is never picked up again, whatever the time step.
    scene->updateItems(0, 0, 1.0f);
    EXPECT_EQ(scene->reserve, 1);
}

TEST_F(LevelObjects, FoodCompletesAHalfHeartBelowEightOtherwiseFillsTheReserve) {
    struct Case {
        int health;
        int wantHealth;
        int wantReserve;
    };
    // The cases show odd health below 8 gaining one (5→6, 7→8, 1→2), while health 6, 0, 8 and 9 is
    // left as it is and the reserve gets the food instead.
    const Case cases[] = {{5, 6, 0}, {6, 6, 1}, {8, 8, 1}, {9, 9, 1}, {7, 8, 0}, {1, 2, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        freshScene();
        addFigure("Pirkel", 10, 10);
        addFigure("ITEM_HAMBI", 10, 10);
        scene->variables.create("ITEM_HAMBI", 0.0f);
        scene->health = c.health;
        scene->updateItems(10, 10, 0.0f);
        EXPECT_EQ(scene->health, c.wantHealth) << "health " << c.health;
        EXPECT_EQ(scene->reserve, c.wantReserve) << "health " << c.health;
        EXPECT_EQ(var("ITEM_HAMBI"), 0.0f) << "food sets no scene variable";
    }
}

TEST_F(LevelObjects, KeyItemsAreGrantedAlsoWithoutTheirSceneVariable) {
    struct Case {
        const char* name;
        int keyItem;  // -1: none
    };
    // The three key names set key slots 0, 1 and 2. ITEM_KALAP sets none of them, yet it is still
    // picked up.
    const Case cases[] = {{"ITEM_JOGAR", 0}, {"ITEM_FOAGASKEREK", 1}, {"ITEM_WC", 2}, {"ITEM_KALAP", -1}};
    for (const Case& c : cases) {
        freshScene();
        addFigure("Pirkel", 0, 0);
        Figure& item = addFigure(c.name, 0, 0);
        scene->updateItems(0, 0, 0.0f);
        EXPECT_EQ(scene->variables.lookup(c.name), nullptr) << c.name << ": no variable is created";
        EXPECT_EQ(item.fadeRate, -0.6f) << c.name << " still fades";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(scene->dialogue->keyItems[k], k == c.keyItem) << c.name << " key " << k;
    }
}

TEST_F(LevelObjects, ZonesCountTheHeroOnceAndEachCountedCreatureTwice) {
    addFigure("Pirkel", 0, 0);
    scene->triggerZones.push_back({0, 0, 100, 100, "Z"});
    scene->triggerZones.push_back({200, 0, 300, 100, "W"});
    // Starting at 7 shows that each update overwrites the count instead of adding to it.
    scene->variables.create("Z", 7.0f);
    scene->variables.create("W", 7.0f);
    // The creature at 20.9, 99.9 lies just inside Z. The carried creature at 30, 30 is also inside
    // Z, but the expected 3 is 1 for the hero plus 2 for `inside` alone, so the carried one adds
    // nothing.
    Creature& inside = addCreature(20.9f, 99.9f);
    Creature& elsewhere = addCreature(250, 50);
    elsewhere.solid = false;  // broken: no longer present
    Creature& carried = addCreature(30, 30);
    scene->carriedCreature = &carried;
    struct Case {
        int hx, hy;
        float z;
    };
    // 1 for the hero strictly inside, plus 2 for the creature; edges are outside.
    const Case cases[] = {{50, 50, 3.0f}, {0, 50, 2.0f}, {100, 50, 2.0f}, {50, 0, 2.0f}, {50, 100, 2.0f}, {1, 99, 3.0f}};
    for (const Case& c : cases) {
        scene->updateZones(c.hx, c.hy);
        EXPECT_EQ(var("Z"), c.z) << "hero at " << c.hx << ", " << c.hy;
        EXPECT_EQ(var("W"), 0.0f) << "a creature that is not present is not counted";
        EXPECT_TRUE(inside.counted);
    }
}

TEST_F(LevelObjects, RestingCreaturesAreTestedOnlyWhileTheyWereCounted) {
    scene->triggerZones.push_back({0, 0, 100, 100, "Z"});
    scene->variables.create("Z", 0.0f);
    Creature& c = addCreature(50, 50);
    // With the hero far outside every zone, only the creature adds to Z. It has not been marked at
    // rest, so it is tested and counted.
    scene->updateZones(-1000, -1000);
    EXPECT_EQ(var("Z"), 2.0f);
    c.moved = false;  // came to rest inside: still counted
    scene->updateZones(-1000, -1000);
    EXPECT_EQ(var("Z"), 2.0f);
    EXPECT_TRUE(c.counted);

    c.moved = true;
    c.x = 500;  // moved out of every zone
    scene->updateZones(-1000, -1000);
    EXPECT_EQ(var("Z"), 0.0f);
    EXPECT_FALSE(c.counted);
    // Once it is uncounted and at rest, its position is not looked at. Only a moved creature is
    // tested again, as the last update shows.
    c.moved = false;  // at rest outside: no longer tested
    c.x = 50;         // even if it is put back without moving
    scene->updateZones(-1000, -1000);
    EXPECT_EQ(var("Z"), 0.0f);
    c.moved = true;
    scene->updateZones(-1000, -1000);
    EXPECT_EQ(var("Z"), 2.0f);
}

TEST_F(LevelObjects, EndFlagIsReachedStrictlyWithinFiftyUnits) {
    addFigure("Pirkel", 0, 0);
    EXPECT_FALSE(scene->endFlagReached(0, 0)) << "no end flag";
    addFigure("FLAG_END", 1000, 500);
    // 1049, 451 is 49 off on each axis. A difference of 50 on either axis fails.
    EXPECT_TRUE(scene->endFlagReached(1049, 451));
    EXPECT_FALSE(scene->endFlagReached(1050, 500));
    EXPECT_FALSE(scene->endFlagReached(1000, 450));
}

}  // namespace
