/*
 * Awake settles which loader is the registered one, Start lets that one launch the fetch, and
 * GetData ends in either ApplyData or SetFallbackData, which write the class-wide values. Readers
 * get no signal when this happens, so a value copied before the fetch has ended is still empty.
 * The values outlive the loader object; only the instance pointer is cleared with it.
 */
#include "app/flow/json4.h"

#include <charconv>

#include "platform/http.h"

namespace ct {

namespace {
// Our configuration server. Its plain-HTTP root doubles as the offline link values.
constexpr const char* CONFIG_HOST = "config.cratertown.example";
// The Unity Ads game identifier used when the configuration cannot be had.
constexpr const char* OFFLINE_UNITY_GAME_ID = "5738211";

// The float in its shortest form that reads back the same: 60 as "60", 2.5 as "2.5".
std::string ShortFloat(float v) {
    // Ample for the shortest form of a float. The conversion writes no terminating zero, so the
    // string is cut at the returned end pointer.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

const std::string json4::DEFAULT_URL = [] {
    std::string url = "https://";
    return url.append(CONFIG_HOST).append("/projectgame/vorblast/id.json");
}();

Ref<json4> json4::intance;
std::string json4::nama, json4::id, json4::banner, json4::inter, json4::reward, json4::unity_ads, json4::starappads,
    json4::fbadsid, json4::fb_banner, json4::fb_inter, json4::fb_reward, json4::pesan, json4::mopup, json4::mopupbanner,
    json4::startapp, json4::iklanreaktif, json4::inton, json4::banneron, json4::url1, json4::url2, json4::url3,
    json4::linkprivacy, json4::rewardon;
float json4::waktutimer = 0;
std::string json4::redirect, json4::linkredirect, json4::settingiklan;
int32_t json4::trigeredafter = 0;

void json4::Describe(Schema<json4>& s) {
    s.Field("jsonURL", &json4::jsonURL);
    s.Field("connectTimeout", &json4::connectTimeout);
    s.Field("requestTimeout", &json4::requestTimeout);
    s.Operation("SetFallbackData", &json4::SetFallbackData);
}

void json4::Awake() {
    // A later loader leaves with `registered` still false, so its Start fetches nothing even if it
    // runs before the destruction takes effect.
    if (intance && intance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    intance = this;
    registered = true;
    world().DontDestroyOnLoad(gameObject());
}

void json4::Start() {
    if (!registered) return;
    StartCoroutine(GetData(world().Setting("config-url", jsonURL)));
}

void json4::OnDestroy() {
    // The check matters for duplicates: their destruction must not clear the pointer to the first
    // loader.
    if (intance.get() == this) intance = nullptr;
}

// Takes the address by value so that the coroutine owns its copy; a reference could dangle after
// the first wait.
Task json4::GetData(std::string url) {
    HttpRequestOptions options;
    options.connectTimeout = connectTimeout;
    options.timeout = requestTimeout;
    options.maxBodyBytes = MAX_BODY_BYTES;
    auto request = world().GetService<Http>().Get(url, options);
    // The wait holds a plain pointer: `request` keeps the request alive for the whole sequence,
    // and GCC 12 copies an awaiter that owns a shared_ptr without counting the copy.
    const HttpRequest* pending = request.get();
    co_await Until([pending] { return pending->isDone(); });
    if (request->result() == HttpResult::Success) {
        try {
            // The whole document is parsed before ApplyData copies anything, so a parse error
            // cannot leave a mix of new and old values.
            ApplyData(FromJson<Data>(request->text()));
            log().Info("Data JSON berhasil dimuat!");
        } catch (const std::exception& e) {
            log().Error(std::string("Gagal parse JSON: ") + e.what());
            log().Error("Raw JSON: " + request->text());
            SetFallbackData();
        }
    } else {
        log().Warning("Gagal memuat data JSON, pakai fallback offline.\nError: " + request->error());
        SetFallbackData();
    }
}

// Copies field by field. Four names differ between the document and the class: Names, idiklanapp,
// inters and rewards become nama, id, inter and reward. A new setting needs its line here, an
// offline value in SetFallbackData and an entry in ResetForNewRun.
void json4::ApplyData(const Data& d) {
    nama = d.Names;
    id = d.idiklanapp;
    banner = d.banner;
    inter = d.inters;
    reward = d.rewards;
    unity_ads = d.unity_ads;
    starappads = d.starappads;
    fbadsid = d.fbadsid;
    fb_banner = d.fb_banner;
    fb_inter = d.fb_inter;
    fb_reward = d.fb_reward;
    pesan = d.pesan;
    mopup = d.mopup;
    mopupbanner = d.mopupbanner;
    startapp = d.startapp;
    iklanreaktif = d.iklanreaktif;
    inton = d.inton;
    banneron = d.banneron;
    url1 = d.url1;
    url2 = d.url2;
    url3 = d.url3;
    linkprivacy = d.linkprivacy;
    rewardon = d.rewardon;
    waktutimer = d.waktutimer;
    redirect = d.redirect;
    linkredirect = d.linkredirect;
    settingiklan = d.settingiklan;
    trigeredafter = d.trigeredafter;
    log().Info("ID: " + id + ", Banner: " + banner + ", Reward: " + reward + ", UnityAds: " + unity_ads +
               ", Timer: " + ShortFloat(waktutimer));
}

// Serves both failure paths, a failed request and an unreadable document, and is also registered
// as an operation. It needs no network and uses only constants from this file.
void json4::SetFallbackData() {
    std::string link = "http://";
    link.append(CONFIG_HOST).push_back('/');
    id = "offline_id";
    banner = "offline_banner";
    inter = "offline_inter";
    reward = "offline_reward";
    unity_ads = OFFLINE_UNITY_GAME_ID;
    // One literal is assigned along the whole chain. These fields are then not empty, which tells
    // the offline state from a fetch that has not finished.
    starappads = fbadsid = fb_banner = fb_inter = fb_reward = pesan = mopup = mopupbanner = startapp = iklanreaktif =
        inton = banneron = url1 = "offline";
    url2 = url3 = linkprivacy = link;
    rewardon = "1";
    waktutimer = 60;
    redirect = "0";
    linkredirect = "offline";
    settingiklan = "1";
    trigeredafter = 3;
}

void json4::ResetForNewRun() {
    // Without this a loader left from the previous run could make the next one destroy itself in
    // Awake.
    intance = nullptr;
    for (std::string* s : {&nama, &id, &banner, &inter, &reward, &unity_ads, &starappads, &fbadsid, &fb_banner,
                           &fb_inter, &fb_reward, &pesan, &mopup, &mopupbanner, &startapp, &iklanreaktif, &inton,
                           &banneron, &url1, &url2, &url3, &linkprivacy, &rewardon, &redirect, &linkredirect,
                           &settingiklan})
        s->clear();
    waktutimer = 0;
    trigeredafter = 0;
}

CT_COMPONENT(json4)

}  // namespace ct
