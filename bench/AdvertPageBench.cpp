// The frames that show and unload an advert page, in two benchmarks:
//
//   AdvertPageOfTheLargestSet: the frame that shows an advert page of the
//     largest size a set may have: 250 pictures of 64 x 64 (within the
//     set's pixel budget), each a sprite of the first page, read ahead on a
//     worker and made textures before the page is due, as the splash
//     screens have them. The frame is KyAds::next (the set read, the page
//     loaded from its text, its sprites given their textures) and one draw
//     of the interface; counters give the medians of the main thread's CPU
//     time of the whole frame (frame_cpu_ms), of next alone (next_cpu_ms),
//     of the page's own loading (display_cpu_ms: the page built from the
//     text its set's reading checked, as the rotator does) and of the draw
//     (draw_cpu_ms), against a 60 Hz frame (16.7 ms).
//   AdvertPageOfTheMostWidgets: the frame that shows a page of as many
//     widgets as a page may hold (1,022: a page holds 1,024 elements, its
//     root and its duration among them), of the costliest kinds, its XML
//     within the 128 KiB a set's XML may take: sprite buttons with up, down
//     and disabled pictures of the set (240 pictures of 16 x 16, so the
//     resource list is long too) and buttons, in turn, all at one place and
//     one depth; and the frame that unloads it (KyAds::hide,
//     the deferred deletions and a draw). Each round is a fresh KyAds, so
//     every show is a first show of its page, as a player meets it.
//     Counters, in the main thread's CPU time: the first page of many in the
//     process, after one control round has let the driver make its shaders
//     (cold_show_cpu_ms, cold_unload_cpu_ms: its frames also take the heap's
//     first growth to the page's size); then, of ten rounds, the first
//     (first_show_cpu_ms, first_unload_cpu_ms) and the worst
//     (worst_show_cpu_ms, worst_unload_cpu_ms), and of a page of half as
//     many placed by a position child each, at depths 40 to 47 (placed_*),
//     beside the worst of a
//     control page of four widgets of the same kinds shown in turn with them
//     (control_show_cpu_ms, control_unload_cpu_ms); all against a 60 Hz
//     frame (16.7 ms).
//
// In process, in an offscreen window (SDL_VIDEODRIVER=offscreen unless set),
// with a user-data folder of its own under /tmp.

#include "bench/BenchStatistics.h"
#include "core/KyCore.h"
#include "core/KyFileWriter.h"
#include "core/KySingleton.h"
#include "core/KyTimer.h"
#include "core/KyWorkerPool.h"
#include "net/KyAds.h"
#include "net/KyAdsPageCheck.h"
#include "net/KyAdsSet.h"
#include "os/KyOsDir.h"
#include "os/KyOsGL.h"
#include "os/KyOsWindow.h"
#include "platform/KyImgInput.h"
#include "tools/content/ImageWriters.h"
#include "ui/KyDeferredDeletion.h"
#include "ui/KyMainWindow.h"
#include "ui/KyXMLGUI.h"

#include <tinyxml.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ftw.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const u32 kPictures = 250;
const u32 kSide = 64;
const s32 kWidth = 1280;
const s32 kHeight = 720;
// The page of many widgets: its XML within what a set's XML may take, its
// sprite buttons showing three of these pictures.
const size_t kMaxPageBytes = 128 * 1024;
const u32 kWidgetPictures = 240;

double threadCpuMilliseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

// The window the pages draw into, made once for every benchmark.
void openWindow()
{
    static KyOsWindow window;
    static KyOsGL gl;
    static bool opened = false;
    if (opened)
        return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!window.create("bench", kWidth, kHeight, false) || !gl.create(window) || !gl.makeCurrent()) {
        std::fprintf(stderr, "no OpenGL context\n");
        std::exit(1);
    }
    KySingleton<KyMainWindow>::instance()->setSize(KyVector3f32(kWidth, kHeight, 0));
    opened = true;
}

std::string pngOf(u32 side, u8 shade)
{
    ImageWriters::PngImage picture;
    picture.width = side;
    picture.height = side;
    picture.rows.assign(size_t(side) * side * 3, shade);
    return ImageWriters::toString(ImageWriters::png(picture));
}

// A home whose documents folder holds advert sets, one an application name
// (so a benchmark may switch between sets by the name), each with a fresh
// advert cache.
struct Fixture {
    std::string home;

    Fixture()
    {
        openWindow();
        char folder[] = "/tmp/kybenchadsXXXXXX";
        if (!mkdtemp(folder)) {
            std::fprintf(stderr, "no temporary folder\n");
            std::exit(1);
        }
        home = folder;
        setenv("HOME", folder, 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    // The adverts' end writes their cache in the background: the home goes
    // once that write is made.
    ~Fixture()
    {
        KyFileWriter::instance().waitForAll();
        nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string folderOf(const std::string& application) const { return home + "/Documents/" + application; }

    // Writes the set of application: its index and its pictures (by name).
    void writeSet(const std::string& application, const std::string& index,
                  const std::vector<std::pair<std::string, std::string>>& pictures)
    {
        const std::string ads = folderOf(application) + "/Ads";
        KyOsDir::makePath(ads.c_str());
        for (const auto& picture : pictures)
            std::ofstream(ads + "/" + picture.first, std::ios::binary) << picture.second;
        std::ofstream(ads + "/index.xml") << index;
    }

    // The set of application is the one shown next, read as the last fetch
    // left it: its cache is fresh.
    void use(const std::string& application)
    {
        KySingleton<KyCore>::instance()->setApplicationName(KyString(application.c_str()));
        TiXmlDocument cache;
        TiXmlElement* ads = cache.InsertEndChild(TiXmlElement("KyAds"))->ToElement();
        KyAds::writeTime(ads->InsertEndChild(TiXmlElement("time"))->ToElement(), s64(std::time(nullptr)));
        cache.SaveFile((folderOf(application) + "/KyCache.xml").c_str());
    }

    void draw()
    {
        KySingleton<KyMainWindow>::instance()->draw();
        glFinish();
    }
};

// The frames go on until the set is read and its first page's pictures are
// textures.
bool prepared(KyAds& ads)
{
    const auto ready = [&] { return ads.preparedPage().length() > 0 && ads.isPrepared(); };
    for (int turn = 0; turn < 100000 && !ready(); ++turn) {
        KyTimer::updateAll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ready();
}

bool update(KyAds& ads)
{
    return ads.update(KyString("Backup/Ads"), KyString("Backup/AdsTmp"), KyString("iPhone/DefaultAds"),
                      KyString("ads.orvalen.invalid/Ads"));
}

void AdvertPageOfTheLargestSet(benchmark::State& state)
{
    Fixture fixture;
    std::string index = "<?xml version=\"1.0\"?>\n<advert>\n";
    std::vector<std::pair<std::string, std::string>> pictures;
    for (u32 i = 0; i < kPictures; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        index += "  <sprite name=\"s" + std::to_string(i) + "\" file=\"Backup/Ads/" + name + "\" visible=\"1\">" +
                 "<position x=\"" + std::to_string((i % 20) * 64) + "\" y=\"" + std::to_string((i / 20) * 56) +
                 "\" z=\"40\"/></sprite>\n";
        pictures.emplace_back(name, pngOf(kSide, u8(i)));
    }
    index += "  <value name=\"duration\" value=\"2000000\"/>\n</advert>\n";
    fixture.writeSet("KyBenchAds", index, pictures);
    KyWorkerPool pool(2);
    std::vector<double> frame, next, display, draw;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            fixture.use("KyBenchAds");
            KyAds ads(pool);
            update(ads);
            if (!prepared(ads)) {
                state.SkipWithError("the page's pictures were never read");
                return;
            }
            // The page again as the rotator builds it, once its textures are
            // listed: what the frame's own loading costs.
            {
                const KyAdsSet set(KyString("Backup/Ads"), KyString("Backup/Ads"));
                KyXMLGUI page;
                const double start = threadCpuMilliseconds();
                KyImgInput::Limit nothing(0, 0);
                page.loadText(set.pages()[0].text, set.pages()[0].path);
                display.push_back(threadCpuMilliseconds() - start);
            }
            KyDeferredDeletion::deletePending();
            const double start = threadCpuMilliseconds();
            ads.next();
            const double shown = threadCpuMilliseconds();
            fixture.draw();
            const double drawn = threadCpuMilliseconds();
            if (ads.currentPage() != "Backup/Ads/index.xml" || ads.page().spriteMap().count() != kPictures) {
                state.SkipWithError("the page did not show");
                return;
            }
            next.push_back(shown - start);
            draw.push_back(drawn - shown);
            frame.push_back(drawn - start);
            ads.hide();
            KyDeferredDeletion::deletePending();
        }
    }
    state.counters["frame_cpu_ms"] = benchMedian(frame);
    state.counters["next_cpu_ms"] = benchMedian(next);
    state.counters["display_cpu_ms"] = benchMedian(display);
    state.counters["draw_cpu_ms"] = benchMedian(draw);
}

// The widgets of a page of many, sprite buttons (whose pictures are three
// of the set's) and buttons in turn. An unplaced widget takes one element,
// so such a page holds as many as a page may, all at one place and one
// depth, where the signals they join find them only by their order; a
// placed one has a position child too, in rows of 40 at depths 40 to 47.
std::string widgetPage(u32 widgets, bool placed)
{
    std::string index = "<?xml version=\"1.0\"?>\n<advert>\n";
    for (u32 i = 0; i < widgets; ++i) {
        const std::string position = !placed ? std::string()
                                             : "<position x=\"" + std::to_string((i % 40) * 32) + "\" y=\"" +
                                                   std::to_string((i / 40) * 28 % kHeight) + "\" z=\"" +
                                                   std::to_string(40 + i % 8) + "\"/>";
        if (i % 2 == 0) {
            const auto picture = [&](u32 k) {
                return "\"Backup/Ads/a" + std::to_string((i + k) % kWidgetPictures) + ".png\"";
            };
            index += "<sprite_button up_file=" + picture(0) + " down_file=" + picture(1) +
                     " disable_file=" + picture(2) + ">" + position + "</sprite_button>\n";
        } else {
            index += "<button visible=\"1\">" + position + "</button>\n";
        }
    }
    return index + "<value name=\"duration\" value=\"2000000\"/>\n</advert>\n";
}

void AdvertPageOfTheMostWidgets(benchmark::State& state)
{
    Fixture fixture;
    std::vector<std::pair<std::string, std::string>> pictures;
    for (u32 i = 0; i < kWidgetPictures; ++i)
        pictures.emplace_back("a" + std::to_string(i) + ".png", pngOf(16, u8(i)));
    // The root and the duration are the page's two other elements.
    const u32 widgets = KyAdsPageCheck::kMaxElements - 2;
    const u32 placedWidgets = widgets / 2;
    const std::string page = widgetPage(widgets, false);
    const std::string placedPage = widgetPage(placedWidgets, true);
    if (page.size() > kMaxPageBytes || placedPage.size() > kMaxPageBytes) {
        state.SkipWithError("a page is larger than a set's XML may be");
        return;
    }
    fixture.writeSet("KyBenchWidgets", page, pictures);
    fixture.writeSet("KyBenchPlaced", placedPage, pictures);
    fixture.writeSet("KyBenchControl", widgetPage(4, true), pictures);
    state.counters["page_kib"] = double(page.size()) / 1024.0;
    state.counters["widgets"] = widgets;

    KyWorkerPool pool(2);
    // The frames of one round: show then unload, in milliseconds of the main
    // thread's CPU time; false when the page did not show.
    const auto round = [&](const std::string& application, u32 widgets, double& show, double& unload) {
        fixture.use(application);
        KyAds ads(pool);
        update(ads);
        if (!prepared(ads))
            return false;
        KyDeferredDeletion::deletePending();
        const double start = threadCpuMilliseconds();
        ads.next();
        fixture.draw();
        const double shown = threadCpuMilliseconds();
        const bool whole = ads.currentPage() == "Backup/Ads/index.xml" &&
                           ads.page().spriteButtonMap().count() + ads.page().buttonMap().count() == widgets;
        ads.hide();
        KyDeferredDeletion::deletePending();
        fixture.draw();
        const double unloaded = threadCpuMilliseconds();
        show = shown - start;
        unload = unloaded - shown;
        return whole;
    };
    // The driver makes its shaders at its first draws: by the time a player
    // meets an advert page, the splash screens have drawn. One control
    // round, not counted, stands for them. Then the first page of many in
    // the process, whose frame also takes the heap's first growth to the
    // page's size (cold_*).
    double coldShow = 0.0, coldUnload = 0.0;
    if (!round("KyBenchControl", 4, coldShow, coldUnload) ||
        !round("KyBenchWidgets", widgets, coldShow, coldUnload)) {
        state.SkipWithError("a page did not show");
        return;
    }
    std::vector<double> show, unload, placedShow, placedUnload, controlShow, controlUnload;
    for (auto _ : state) {
        for (int turn = 0; turn < 10; ++turn) {
            double s = 0.0, u = 0.0;
            if (!round("KyBenchControl", 4, s, u)) {
                state.SkipWithError("the control page did not show");
                return;
            }
            controlShow.push_back(s);
            controlUnload.push_back(u);
            if (!round("KyBenchWidgets", widgets, s, u)) {
                state.SkipWithError("the page of many widgets did not show");
                return;
            }
            show.push_back(s);
            unload.push_back(u);
            if (!round("KyBenchPlaced", placedWidgets, s, u)) {
                state.SkipWithError("the page of placed widgets did not show");
                return;
            }
            placedShow.push_back(s);
            placedUnload.push_back(u);
        }
    }
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    state.counters["cold_show_cpu_ms"] = coldShow;
    state.counters["cold_unload_cpu_ms"] = coldUnload;
    state.counters["first_show_cpu_ms"] = show.front();
    state.counters["first_unload_cpu_ms"] = unload.front();
    state.counters["worst_show_cpu_ms"] = worst(show);
    state.counters["worst_unload_cpu_ms"] = worst(unload);
    state.counters["placed_first_show_cpu_ms"] = placedShow.front();
    state.counters["placed_worst_show_cpu_ms"] = worst(placedShow);
    state.counters["placed_worst_unload_cpu_ms"] = worst(placedUnload);
    state.counters["control_show_cpu_ms"] = worst(controlShow);
    state.counters["control_unload_cpu_ms"] = worst(controlUnload);
}

} // namespace

BENCHMARK(AdvertPageOfTheLargestSet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AdvertPageOfTheMostWidgets)->Iterations(1)->Unit(benchmark::kMillisecond);
