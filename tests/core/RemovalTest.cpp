// Removal at the end of the frame, a few objects or most of them at once: the world's lists (all
// objects, all components, the lists by type, found by name) keep creation order and name only
// what is left, and the removed objects are freed in creation order whatever order they were
// destroyed in.
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"

namespace ct::test {
namespace {

// Says when it is freed: the removal's last step.
class Freed : public Component {
public:
    static inline std::vector<std::string>* log = nullptr;
    std::string name;
    ~Freed() override {
        if (log) log->push_back(name);
    }
};

TEST(Removal, ListsKeepCreationOrderAndObjectsAreFreedInCreationOrder) {
    World w(QuietWorld());
    std::vector<std::string> freed;
    Freed::log = &freed;
    std::vector<std::string> created, alive;
    std::vector<GameObject*> byIndex;
    auto make = [&](const std::string& name, Transform* parent = nullptr) {
        GameObject* go = w.CreateGameObject(name, parent);
        go->AddComponent<Freed>()->name = name;
        go->AddComponent<Recorder>()->label = name;
        created.push_back(name);
        alive.push_back(name);
        byIndex.push_back(go);
        return go;
    };
    for (int i = 0; i < 40; ++i) make("o" + std::to_string(i));
    GameObject* parent = make("parent");
    make("child", &parent->transform);
    w.Step(0.02f);

    struct Round {
        const char* what;
        std::vector<int> destroy;  // by creation index
        int createBefore = 0;      // objects made in the frame before the removals
    };
    std::vector<int> most;
    for (int i = 30; i >= 5; --i) most.push_back(i);
    const Round rounds[] = {
        {"two, the later one first", {33, 2}},
        {"a parent: its child goes with it", {40}},
        {"most of what is left, newest first", most},
        {"new objects in freed places, and an old one", {42, 0, 44}, 3},
        {"all but one", {1, 3, 4, 31, 32, 34, 35, 36, 37, 38, 39}},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < r.createBefore; ++i) make("new" + std::to_string(created.size()));
        std::vector<std::string> gone;
        for (int i : r.destroy) {
            w.Destroy(byIndex[i]);
            gone.push_back(created[i]);
            if (created[i] == "parent") gone.push_back("child");
        }
        freed.clear();
        w.Step(0.02f);
        std::vector<std::string> expectFreed;
        for (const std::string& n : created)
            if (std::find(gone.begin(), gone.end(), n) != gone.end()) expectFreed.push_back(n);
        EXPECT_EQ(freed, expectFreed);
        std::erase_if(alive, [&](const std::string& n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); });

        std::vector<std::string> objects, recorders, components;
        for (GameObject* go : w.AllGameObjects()) objects.push_back(go->name);
        for (Recorder* rec : w.FindObjectsOfType<Recorder>()) recorders.push_back(rec->label);
        for (Component* c : w.AllComponents())
            if (auto* f = dynamic_cast<Freed*>(c)) components.push_back(f->name);
        EXPECT_EQ(objects, alive);
        EXPECT_EQ(recorders, alive);
        EXPECT_EQ(components, alive);
        EXPECT_EQ(w.AllComponents().size(), 2 * alive.size());
        for (const std::string& n : gone) EXPECT_EQ(w.Find(n), nullptr) << n;
        for (const std::string& n : alive) EXPECT_NE(w.Find(n), nullptr) << n;
    }
    ASSERT_EQ(alive, (std::vector<std::string>{"new43"}));
    // A list by type first asked for now, after all those removals, names only what is left.
    std::vector<Freed*> left = w.FindObjectsOfType<Freed>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->name, "new43");
    Freed::log = nullptr;
}

}  // namespace
}  // namespace ct::test
