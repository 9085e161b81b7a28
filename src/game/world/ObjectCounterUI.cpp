/*
 * Keeps three labels and three pop-ups in step with the number of tagged objects. Start fixes the
 * totals, and Update then works in stages: it recounts if the world's presence version has moved,
 * rewrites the labels if something they depend on differs from what was last shown, and opens the
 * pop-up of a kind that has run out. The totals must be set first, because the destroyed number is
 * the total minus what is present.
 */
#include "game/world/ObjectCounterUI.h"

#include <string>

namespace ct {

void ObjectCounterUI::Describe(Schema<ObjectCounterUI>& s) {
    s.Field("rumahText", &ObjectCounterUI::rumahText);
    s.Field("pohonText", &ObjectCounterUI::pohonText);
    s.Field("carText", &ObjectCounterUI::carText);
    s.Field("rumahZeroObject", &ObjectCounterUI::rumahZeroObject);
    s.Field("pohonZeroObject", &ObjectCounterUI::pohonZeroObject);
    s.Field("carZeroObject", &ObjectCounterUI::carZeroObject);
    s.Private("totalRumah", &ObjectCounterUI::totalRumah);
    s.Private("totalPohon", &ObjectCounterUI::totalPohon);
    s.Private("totalCar", &ObjectCounterUI::totalCar);
    s.Private("rumahPopupShown", &ObjectCounterUI::rumahPopupShown);
    s.Private("pohonPopupShown", &ObjectCounterUI::pohonPopupShown);
    s.Private("carPopupShown", &ObjectCounterUI::carPopupShown);
}

int ObjectCounterUI::Present(const char* tag) const {
    return static_cast<int>(world().CountGameObjectsWithTag(tag));
}

std::string ObjectCounterUI::Line(const std::string& kind, int destroyed, int total) {
    return kind + " Destroyed <color=black>:</color> <color=green>" + std::to_string(destroyed) +
           "</color>/<color=red>" + std::to_string(total) + "</color>";
}

void ObjectCounterUI::Start() {
    totalRumah = Present("rumah");
    totalPohon = Present("pohon");
    totalCar = Present("car");
    for (const Ref<GameObject>* popup : {&rumahZeroObject, &pohonZeroObject, &carZeroObject})
        if (*popup) (*popup)->SetActive(false);
}

void ObjectCounterUI::Update() {
    if (countedAt_ != world().presenceVersion()) {
        present_[0] = Present("rumah");
        present_[1] = Present("pohon");
        present_[2] = Present("car");
        countedAt_ = world().presenceVersion();
    }
    int h = present_[0], t = present_[1], c = present_[2];
    // Objects tagged after the first frame make the destroyed number negative; that is shown as
    // it is rather than hidden, so a level author sees the miscount.
    Shown now{h, t, c, rumahText.get(), pohonText.get(), carText.get()};
    // The counts in shown_ start at -1, which no real count equals, so the first pass writes the
    // labels. The label pointers are compared too, so a label assigned later is filled at once.
    if (now != shown_) {
        if (rumahText) rumahText->text = Line("House", totalRumah - h, totalRumah);
        if (pohonText) pohonText->text = Line("Tree", totalPohon - t, totalPohon);
        if (carText) carText->text = Line("Car", totalCar - c, totalCar);
        shown_ = now;
    }

    // The flag is held by reference, so setting it through the temporary Kind changes the member
    // itself.
    struct Kind { int left; bool& shown; const Ref<GameObject>& popup; };
    for (Kind k : {Kind{h, rumahPopupShown, rumahZeroObject}, Kind{t, pohonPopupShown, pohonZeroObject},
                   Kind{c, carPopupShown, carZeroObject}}) {
        if (k.left != 0 || k.shown) continue;
        if (k.popup) k.popup->SetActive(true);
        // Set even when no pop-up is assigned, so the kind is settled for good and objects that
        // return later do not open it again.
        k.shown = true;
    }
}

CT_COMPONENT(ObjectCounterUI)

}  // namespace ct
