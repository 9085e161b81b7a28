/*
 * Registers the fields of a catalogue entry with the schema, each under its member's name; as a
 * plain record it has no CT_COMPONENT line and is reached through the list that holds it.
 */
#include "game/bombing/BombData.h"

namespace ct {

void BombData::Describe(Schema<BombData>& s) {
    s.Field("bombName", &BombData::bombName);
    s.Field("icon", &BombData::icon);
    s.Field("stock", &BombData::stock);
    s.Field("linkedPlane", &BombData::linkedPlane);
    s.Field("bombPrefab", &BombData::bombPrefab);
    s.Field("rewardAmount", &BombData::rewardAmount);
    s.Field("usePlane", &BombData::usePlane);
    s.Field("button", &BombData::button);
    s.Field("iconImage", &BombData::iconImage);
    s.Field("countText", &BombData::countText);
    s.Field("watchAdsButton", &BombData::watchAdsButton);
}

}  // namespace ct
