/*
 * Runs the bomb choice and the stock count behind the main button and the popup. A click on an
 * entry only records pendingIndex; OK hands it to ApplySelection, which makes it selectedIndex and
 * redraws the main icon and count. UseBomb and GiveRewardForBomb change the stock inside `bombs`
 * and then refresh the labels and buttons themselves, since nothing here watches the value. Start
 * has to run before a drop can find an active entry, because selectedIndex begins at -1.
 */
#include "game/bombing/BombUIManager.h"

#include "app/ads/PriorityRewardedManager.h"

#include <string>

namespace ct {

void BombUIManager::Describe(Schema<BombUIManager>& s) {
    s.Field("mainSelectButton", &BombUIManager::mainSelectButton);
    s.Field("mainIcon", &BombUIManager::mainIcon);
    s.Field("mainCountText", &BombUIManager::mainCountText);
    s.Field("popupPanel", &BombUIManager::popupPanel);
    s.Field("okButton", &BombUIManager::okButton);
    s.Field("bombs", &BombUIManager::bombs);
    s.Private("selectedIndex", &BombUIManager::selectedIndex);
    s.Private("pendingIndex", &BombUIManager::pendingIndex);
    s.Operation("OnBombClicked", &BombUIManager::OnBombClicked);
    s.Operation("OnOkClicked", &BombUIManager::OnOkClicked);
    s.Operation("ApplySelection", &BombUIManager::ApplySelection);
    s.Operation("UseBomb", &BombUIManager::UseBomb);
    s.Operation("GiveRewardForBomb", &BombUIManager::GiveRewardForBomb);
    s.Operation("OnWatchAdsClicked", &BombUIManager::OnWatchAdsClicked);
    s.Operation("GetSelectedBomb", &BombUIManager::GetSelectedBomb);
    s.Operation("ShowPopup", &BombUIManager::ShowPopup);
}

void BombUIManager::ShowStock(const Ref<Text>& label, int stock) {
    if (label) label->text = std::to_string(stock);
}

void BombUIManager::Start() {
    // Listeners capture a handle, not `this`: a button may outlive the catalogue.
    Ref<BombUIManager> self(this);
    for (size_t idx = 0; idx < bombs.size(); ++idx) {
        BombData& b = bombs[idx];
        int i = static_cast<int>(idx);
        if (b.iconImage) b.iconImage->sprite = b.icon;
        ShowStock(b.countText, b.stock);
        if (b.button) {
            // Clears the button's earlier listeners first, so a click reaches this catalogue once.
            // The main button below is not cleared and keeps the listeners it already has.
            b.button->onClick.RemoveAllListeners();
            b.button->onClick.AddListener([self, i] { if (self) self->OnBombClicked(i); });
        }
        if (b.watchAdsButton) {
            b.watchAdsButton->gameObject()->SetActive(b.stock < 1);
            b.watchAdsButton->onClick.RemoveAllListeners();
            b.watchAdsButton->onClick.AddListener([self, i] { if (self) self->OnWatchAdsClicked(i); });
        }
        // The entry button's interactable state is left alone: an entry authored with no stock
        // can still be chosen, and the drop then refuses it with the out-of-ammunition notice.
    }
    if (popupPanel) popupPanel->SetActive(false);
    // Entry 0 is active from the start without a click on OK. With an empty catalogue
    // selectedIndex stays -1, and GetSelectedBomb then returns null.
    if (!bombs.empty()) ApplySelection(0);
    if (mainSelectButton) mainSelectButton->onClick.AddListener([self] { if (self) self->ShowPopup(); });
    if (okButton) {
        okButton->onClick.RemoveAllListeners();
        okButton->onClick.AddListener([self] { if (self) self->OnOkClicked(); });
    }
}

void BombUIManager::ShowPopup() {
    if (popupPanel) popupPanel->SetActive(true);
}

void BombUIManager::ApplySelection(int index) {
    // A refused index leaves the current selection and the main button as they were. Stock is not
    // looked at, so an entry at 0 can become active.
    if (index < 0 || index >= static_cast<int>(bombs.size())) {
        log().Warning("BombUIManager: no catalogue entry " + std::to_string(index));
        return;
    }
    selectedIndex = index;
    const BombData& b = bombs[static_cast<size_t>(index)];
    if (mainIcon) mainIcon->sprite = b.icon;
    ShowStock(mainCountText, b.stock);
    log().Info("✅ Bomb aktif: " + b.bombName);
}

void BombUIManager::OnBombClicked(int index) {
    if (index < 0 || index >= static_cast<int>(bombs.size())) {
        log().Warning("BombUIManager: no catalogue entry " + std::to_string(index));
        return;
    }
    // The last click before OK wins: clicking entry 2 and then entry 4 leaves 4 here, and only
    // entry 4 is activated.
    pendingIndex = index;
    log().Info("➡️ Pilih bomb " + bombs[static_cast<size_t>(index)].bombName + ", tunggu OK...");
}

void BombUIManager::OnOkClicked() {
    if (pendingIndex >= 0) {
        ApplySelection(pendingIndex);
        // Back to none, so a later OK without a new click only closes the popup.
        pendingIndex = -1;
    }
    if (popupPanel) popupPanel->SetActive(false);
}

void BombUIManager::UseBomb(Vec3 /*markerPosition*/) {
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(bombs.size())) return;
    BombData& b = bombs[static_cast<size_t>(selectedIndex)];
    if (b.stock <= 0) {
        log().Info("❌ Stok bomb habis. Bisa munculkan reward ads di sini.");
        return;
    }
    // The count shows in two places, the main button and the popup entry, and both must follow.
    // Going from 5 to 4 changes only the labels; going from 1 to 0 also disables the entry's
    // button and brings up its watch-ads button.
    b.stock -= 1;
    ShowStock(mainCountText, b.stock);
    ShowStock(b.countText, b.stock);
    if (b.stock <= 0 && b.button) b.button->interactable = false;
    if (b.watchAdsButton) b.watchAdsButton->gameObject()->SetActive(b.stock <= 0);
}

void BombUIManager::GiveRewardForBomb(int index) {
    if (index < 0 || index >= static_cast<int>(bombs.size())) return;
    BombData& b = bombs[static_cast<size_t>(index)];
    b.stock += b.rewardAmount;
    // The reward may belong to an entry that is not active, and the main count must keep showing
    // the active one. For example, a reward of 5 for entry 2 while entry 0 is selected changes
    // only entry 2's own label.
    if (index == selectedIndex) ShowStock(mainCountText, b.stock);
    ShowStock(b.countText, b.stock);
    if (b.button) b.button->interactable = true;
    if (b.watchAdsButton) b.watchAdsButton->gameObject()->SetActive(b.stock < 1);
    log().Info("✅ Reward iklan: Bomb " + b.bombName + " +" + std::to_string(b.rewardAmount));
}

void BombUIManager::OnWatchAdsClicked(int index) {
    if (index < 0 || index >= static_cast<int>(bombs.size())) return;
    log().Info("▶️ Watch Ads untuk bomb " + bombs[static_cast<size_t>(index)].bombName);
    // The callback holds the index clicked, so a reward that comes after the player switched
    // bombs still goes to this entry; and a handle, so a catalogue gone meanwhile is skipped.
    Ref<BombUIManager> self(this);
    // The stock is untouched by the click itself; it grows only when this callback is called.
    auto onReward = [self, index] {
        if (self) self->GiveRewardForBomb(index);
    };
    if (PriorityRewardedManager::Instance) PriorityRewardedManager::Instance->ShowRewarded(onReward);
    else log().Warning("BombUIManager: no rewarded-ad entry point in this run");
}

BombData* BombUIManager::GetSelectedBomb() {
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(bombs.size())) return nullptr;
    // Points into the catalogue itself, not at a copy: a caller that writes `stock` through it
    // changes the real count, but the labels stay as they were until a method here redraws them.
    return &bombs[static_cast<size_t>(selectedIndex)];
}

CT_COMPONENT(BombUIManager)

}  // namespace ct
