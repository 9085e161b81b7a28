// A game session with the bomb catalogue and both reward panels, built in code over a data folder
// that outlives it, so that a test can quit and start again at any instant it sets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/bombing/BombUIManager.h"
#include "meta/rewards/DailyRewardManager.h"
#include "meta/rewards/WeeklyRewardManager.h"
#include "platform/clock.h"
#include "platform/core.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "support/TempDir.h"

namespace ct::test {

// Start builds a World in code, joins the catalogue and the two reward managers to plain UI
// components, runs one frame and hands everything back as a Session. Tests press the session's
// buttons and read its texts, while Reader opens a second World on the same folder to look at or
// prepare the saved preferences. The folder belongs to the fixture and the World to the Session,
// so dropping a Session ends the game but keeps the store. Clock, zone and wiring must be set
// before the first frame, in which the components set themselves up.
inline DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::FromCivil(y, mo, d, h, mi, s); }

// The World owns the objects behind the raw pointers, so they are valid only while the session
// lives. Returning or moving a Session keeps them valid, because the World stays at its place on
// the heap.
struct Session {
    std::unique_ptr<World> world;
    BombUIManager* catalogue = nullptr;
    WeeklyRewardManager* weekly = nullptr;
    DailyRewardManager* daily = nullptr;
    std::vector<Button*> days;
    Text* weeklyInfo = nullptr;
    Text* popupText = nullptr;
    GameObject* popup = nullptr;
    Button* closePopup = nullptr;
    Button* reset = nullptr;
    Dropdown* dropdown = nullptr;
    InputField* amount = nullptr;
    Button* claim = nullptr;
    Text* dailyInfo = nullptr;

    Prefs& prefs() { return world->GetService<Prefs>(); }
    Clock& clock() { return world->GetService<Clock>(); }
    int Stock(const std::string& name) const {
        for (auto& b : catalogue->bombs)
            if (b.bombName == name) return b.stock;
        // No test expects this value, so a misspelt name fails the check instead of passing for an
        // empty stock.
        return -999;
    }
    // Gives the text of the bomb's own count label, or an empty string when no bomb has that name.
    std::string CountText(const std::string& name) const {
        for (auto& b : catalogue->bombs)
            if (b.bombName == name) return b.countText->text;
        return {};
    }
    // The 1-based days whose button can be pressed.
    std::vector<int> OpenDays() const {
        // Days are collected in ascending order, so tests can compare the result directly with a
        // list such as {2}.
        std::vector<int> open;
        for (size_t i = 0; i < days.size(); ++i)
            if (days[i]->IsInteractable()) open.push_back(static_cast<int>(i) + 1);
        return open;
    }
    void Frame() { world->Step(1.0f / 60.0f); }
};

// One entry of the calendar that Start copies into the weekly manager: the bomb's name and the
// stock to add.
struct DayReward {
    std::string name;
    int addStock;
};

// GoogleTest makes a new fixture object for each test, so no test sees the saved data of another.
class RewardsTest : public ::testing::Test {
protected:
    // Seven days: Missile +2, Nuke +3, then Missile +1 … ; day 4 names no bomb.
    std::vector<DayReward> calendar = {{"Missile", 2}, {"Nuke", 3}, {"Missile", 1}, {"Ghost", 5},
                                       {"Laser", 4},   {"Nuke", 1},  {"Missile", 7}};

    // Starts the game at the UTC instant `utc`, local time being `localZone`, and runs its first
    // frame (the set-up of every component).
    Session Start(DateTime utc, const std::string& localZone = "UTC", bool withCatalogue = true) {
        Session s;
        WorldOptions o;
        o.logToStderr = false;
        s.world = std::make_unique<World>(o);
        // Set before any component exists, so that a component reading the store in its set-up
        // finds the test's folder.
        s.world->settings["data-dir"] = data.path().string();
        // The panels settle which day is open during the first frame, so the time has to be known
        // before it.
        s.clock().SetNow(utc);
        s.clock().SetLocalZone(localZone);
        World& w = *s.world;
        auto label = [&](const std::string& name) { return w.CreateGameObject(name)->AddComponent<Text>(); };
        auto button = [&](const std::string& name) { return w.CreateGameObject(name)->AddComponent<Button>(); };

        GameObject* cat = w.CreateGameObject("Catalogue");
        s.catalogue = cat->AddComponent<BombUIManager>();
        s.catalogue->mainCountText = label("MainCount");
        // Missile comes first and is the active bomb, the one on the main count; Nuke covers the
        // case of an empty stock.
        for (auto [name, stock] : std::vector<std::pair<std::string, int>>{{"Missile", 5}, {"Nuke", 0}, {"Laser", 2}}) {
            BombData b;
            b.bombName = name;
            b.stock = stock;
            b.countText = label(name + "Count");
            b.button = button(name + "Button");
            // The entry is copied, but the copy points to the same label and button.
            s.catalogue->bombs.push_back(b);
        }

        GameObject* wk = w.CreateGameObject("Weekly");
        s.weekly = wk->AddComponent<WeeklyRewardManager>();
        // Without a catalogue only the managers' links are left unset; the catalogue itself still
        // exists in the session.
        if (withCatalogue) s.weekly->bombUIManager = s.catalogue;
        for (size_t i = 0; i < calendar.size(); ++i) {
            // Index i stands for day i + 1. The session and the manager hold the same button, so
            // pressing days[0] claims day 1.
            s.days.push_back(button("Day" + std::to_string(i + 1)));
            // Entries are indexed, not appended, so the calendar must not grow longer than
            // dailyRewards.
            s.weekly->dailyRewards[i].rewardName = calendar[i].name;
            s.weekly->dailyRewards[i].addStock = calendar[i].addStock;
            s.weekly->dailyRewards[i].dayButton = s.days.back();
        }
        s.weekly->infoText = s.weeklyInfo = label("WeeklyInfo");
        s.popup = w.CreateGameObject("Popup");
        s.weekly->rewardPopup = s.popup;
        s.weekly->popupText = s.popupText = s.popup->AddComponent<Text>();
        s.weekly->closePopupButton = s.closePopup = button("ClosePopup");
        s.weekly->resetButton = s.reset = button("Reset");

        GameObject* dl = w.CreateGameObject("Daily");
        s.daily = dl->AddComponent<DailyRewardManager>();
        if (withCatalogue) s.daily->bombUIManager = s.catalogue;
        s.daily->bombDropdown = s.dropdown = w.CreateGameObject("BombDropdown")->AddComponent<Dropdown>();
        s.daily->addAmountField = s.amount = w.CreateGameObject("Amount")->AddComponent<InputField>();
        s.daily->claimButton = s.claim = button("Claim");
        s.daily->infoText = s.dailyInfo = label("DailyInfo");
        // Has to stay after all the wiring above, since the set-up works with these fields.
        s.Frame();
        return s;
    }

    // The store as the next start would find it.
    std::unique_ptr<World> Reader() {
        // This World gets no reward components and runs no frame, so it shows what the files hold
        // and not what a running session remembers.
        WorldOptions o;
        o.logToStderr = false;
        auto w = std::make_unique<World>(o);
        w->settings["data-dir"] = data.path().string();
        return w;
    }

    // Sessions are locals of the test body and are gone before this folder is.
    TempDir data;
};

}  // namespace ct::test
