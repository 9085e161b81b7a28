/*
 * Binds the fields of the configuration record to the JSON members of the same names. A new member
 * needs both a field in the record and a line here; a key must keep the document's spelling even
 * where it looks odd.
 */
#include "app/flow/Data.h"

namespace ct {

void Data::Describe(JsonFields<Data>& f) {
    f.Field("Names", &Data::Names);
    f.Field("idiklanapp", &Data::idiklanapp);
    f.Field("banner", &Data::banner);
    f.Field("inters", &Data::inters);
    f.Field("rewards", &Data::rewards);
    f.Field("unity_ads", &Data::unity_ads);
    f.Field("starappads", &Data::starappads);
    f.Field("fbadsid", &Data::fbadsid);
    f.Field("fb_banner", &Data::fb_banner);
    f.Field("fb_inter", &Data::fb_inter);
    f.Field("fb_reward", &Data::fb_reward);
    f.Field("pesan", &Data::pesan);
    f.Field("mopup", &Data::mopup);
    f.Field("mopupbanner", &Data::mopupbanner);
    // Not the same member as starappads above, in spite of the similar name.
    f.Field("startapp", &Data::startapp);
    f.Field("iklanreaktif", &Data::iklanreaktif);
    f.Field("inton", &Data::inton);
    f.Field("banneron", &Data::banneron);
    f.Field("url1", &Data::url1);
    f.Field("url2", &Data::url2);
    f.Field("url3", &Data::url3);
    f.Field("linkprivacy", &Data::linkprivacy);
    f.Field("rewardon", &Data::rewardon);
    // One of the two numbers in the record, a float; the other, trigeredafter, is a 32-bit
    // integer.
    f.Field("waktutimer", &Data::waktutimer);
    f.Field("redirect", &Data::redirect);
    f.Field("linkredirect", &Data::linkredirect);
    f.Field("settingiklan", &Data::settingiklan);
    f.Field("trigeredafter", &Data::trigeredafter);
}

}  // namespace ct
