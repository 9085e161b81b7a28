/*
 * Collects the objects tagged "lampu" once at Start and switches that same list on or off
 * afterwards, so lamps added later are not included.
 */
#include "LampuController.h"

namespace ct {

void LampuController::Start() {
    // Emptied first so that entries already in the list are not kept twice.
    semuaLampu.clear();
    for (GameObject* go : world().FindGameObjectsWithTag("lampu")) semuaLampu.emplace_back(go);
    log().Info("Jumlah lampu ditemukan: " + std::to_string(semuaLampu.size()));
    Invoke("LampuMati", 2.0f);
}

void LampuController::LampuNyala() {
    // Lamps destroyed since Start are passed over.
    for (auto& l : semuaLampu)
        if (l) l->SetActive(true);
    log().Info("Semua lampu dinyalakan.");
}

void LampuController::LampuMati() {
    for (auto& l : semuaLampu)
        if (l) l->SetActive(false);
    log().Info("Semua lampu dimatikan.");
}

void LampuController::Describe(Schema<LampuController>& s) {
    s.Private("semuaLampu", &LampuController::semuaLampu);
    s.Operation("LampuNyala", &LampuController::LampuNyala);
    s.Operation("LampuMati", &LampuController::LampuMati);
}

CT_COMPONENT(LampuController)

}  // namespace ct
