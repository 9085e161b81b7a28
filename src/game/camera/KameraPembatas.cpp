/*
 * A matching touch sets a latch and hands over to a coroutine, which shows the warning, waits,
 * hides it and clears the latch so that a later touch can start it again.
 */
#include "KameraPembatas.h"

namespace ct {

void KameraPembatas::Describe(Schema<KameraPembatas>& s) {
    s.Field("uiToShow", &KameraPembatas::uiToShow);
    s.Field("carTag", &KameraPembatas::carTag);
    s.Private("hasActivated", &KameraPembatas::hasActivated);
    s.Operation("ShowUIForSeconds", &KameraPembatas::ShowUIForSeconds);
}

void KameraPembatas::OnCollisionEnter(const Collision& c) {
    if (!c.gameObject || !c.gameObject->CompareTag(carTag) || hasActivated) return;
    log().Info("Mobil menyentuh pembatas via collision!");
    // The latch is set only when there is a warning to show, as its coroutine is what clears it.
    if (uiToShow) {
        StartCoroutine(ShowUIForSeconds(1));
        hasActivated = true;
    }
}

Task KameraPembatas::ShowUIForSeconds(float duration) {
    if (uiToShow) uiToShow->SetActive(true);
    co_await WaitForSeconds(duration);
    if (uiToShow) uiToShow->SetActive(false);
    hasActivated = false;
}

CT_COMPONENT(KameraPembatas)

}  // namespace ct
