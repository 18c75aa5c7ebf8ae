// The interpolation's console words and the ring capture behind them: a stand-in workload thread
// answers the capture requests as the renderer does, a renderer application without a window carries
// the queues and switches the words reach, and the replies are read from standard output.
#include "gfx/console_link.h"
#include "gfx/context_services.h"
#include "gfx/current_application.h"
#include "gfx/hfr_console.h"
#include "gfx/hud_anchoring.h"
#include "gfx/ids_console.h"
#include "gfx/ids_match_log.h"
#include "gfx/ids_ring.h"
#include "gfx/ids_ring_capture.h"
#include "gfx/ids_scan.h"
#include "gfx/ids_settings.h"
#include "gfx/present_capture.h"
#include "gfx/projection_tags.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/frame/interpolation_stats.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/workload_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace hfr_console_test {

namespace ids = zanth::ids;
namespace hfr = zanth::hfr;

// Plays the console's part for one line: the first word is split off and the handler gets the
// stream standing just behind it, so it reads its own arguments. The reply is whatever the handler
// prints, which works because link_console sends replies to standard output. When `taken` is
// given, it receives the handler's answer whether the word was its own.
std::string run(bool (*handler)(const std::string&, std::istream&), const std::string& line, bool* taken = nullptr) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    testing::internal::CaptureStdout();
    const bool answered = handler(word, in);
    std::string out = testing::internal::GetCapturedStdout();
    if (taken != nullptr) *taken = answered;
    // One newline at most is dropped, so a reply of several lines keeps its inner breaks and fails
    // a comparison with a single line.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string ids_word(const std::string& line) {
    return run(&ids::handle_command, line);
}
std::string hfr_word(const std::string& line) {
    return run(&hfr::handle_command, line);
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing file
// shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scan with transforms whose matrices lie at the addresses.
ids::TaskScan scan_of(std::uint64_t task, std::vector<std::uint32_t> matrices) {
    ids::TaskScan scan;
    scan.task_number = task;
    for (std::uint32_t m : matrices) {
        ids::Transform& t = scan.transforms.emplace_back();
        t.matrix_address = m;
        t.triangles = 2;
        // The hash depends on the address and the task, so the same matrix differs from one task
        // to the next. For address 0x1000 in task 45 it is 0x7000 + 0x2D = 0x702D, the mh value in
        // the dump expected below.
        t.matrix_hash = m * 7 + static_cast<std::uint32_t>(task);
        // The size before the push is the new index, so the positions run 0, 1, 2 in the order of
        // the transforms.
        scan.positions.push_back(static_cast<std::int32_t>(scan.positions.size()));
    }
    return scan;
}

// The ring is filled from the shared current scan, so the scan has to be put there first; whatever
// was there is overwritten.
void save(const ids::TaskScan& scan) {
    ids::current_scan() = scan;
    ids::save_to_ring();
}

// Answers every capture request with `table`, as the renderer's workload thread does, until stopped.
class FakeWorkloadThread {
public:
    explicit FakeWorkloadThread(std::vector<std::uint64_t> table) {
        // The table is captured by value, as the constructor's argument is gone long before the
        // thread ends. The thread starts in the constructor's body, when stop_ is already
        // initialised.
        thread_ = std::thread([this, table] {
            Lumara::InterpolationStats& stats = Lumara::interpolationStats();
            while (!stop_.load()) {
                if (stats.captureRequest.load()) {
                    // The table is stored under the mutex before the request is cleared. Cleared
                    // first, the request would look answered while the list still held the old
                    // table.
                    const std::lock_guard hold(stats.captureMutex);
                    stats.captureList = table;
                    stats.captureRequest.store(false);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FakeWorkloadThread() {
        // The flag must be set before the join, or the loop would run on and the join would not
        // return.
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The console's reply form, whichever link an earlier test left in place.
void link_console() {
    const zanth::gfx::ConsoleLink* current = zanth::gfx::console_link();
    zanth::gfx::ConsoleLink link;
    if (current != nullptr) {
        link = *current;
    } else {
        link.take_shot_request = [](bool) { return std::string(); };
        link.reply_shot = [](const std::string&, std::uint64_t, int, int, double) {};
        link.complete_wait = [](std::uint64_t) {};
        // The caller gets a reference, so the counter needs static storage to outlive the call.
        link.edges_countdown = []() -> std::atomic<int>& {
            static std::atomic<int> none{0};
            return none;
        };
        link.edges_folder = [] { return std::string(); };
    }
    // This form is what the expected replies rest on: the "[ctl] " prefix, the text and one
    // newline, which run() strips again.
    link.reply = [](const std::string& text) {
        std::printf("[ctl] %s\n", text.c_str());
        std::fflush(stdout);
    };
    zanth::gfx::set_console_link(link);
}

// The ring, the renderer statistics and the console link are shared by the whole process, so the
// constructor brings them to a known state before each test and the destructor puts back the wait,
// the ring switch and the folder.
class ConsoleWords : public testing::Test {
protected:
    ConsoleWords() {
        link_console();
        // The stand-in renderer answers within a poll or two; the long limit only keeps a busy machine
        // from turning a late answer into a failure.
        ids::console_ring_wait() = ids::RingWait{5000, 1};
        // Overwrites every slot with an empty scan of task 0, so no transforms saved by an earlier
        // test can match a table here.
        for (std::size_t k = 0; k < ids::ring_slots; ++k) save(ids::TaskScan{});
        Lumara::InterpolationStats& stats = Lumara::interpolationStats();
        const std::lock_guard hold(stats.captureMutex);
        stats.captureList.clear();
        stats.captureRequest.store(false);
    }
    ~ConsoleWords() override {
        ids::console_ring_wait() = ids::RingWait{};
        ids::ids_ring_enabled.store(false);
        std::filesystem::remove_all(folder);
    }

    // The process number keeps test processes running side by side apart. The folder is not
    // created here; a test creates it, or the pcap word does.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hfr_console_" + std::to_string(getpid()));
};

// Entries of the renderer's table: the first is dropped by the capture.
std::vector<std::uint64_t> table(std::vector<std::uint64_t> entries) {
    // With the placeholder in front, table({}) is a list of one entry: the renderer answered and
    // had no transforms. A bare {} is a list without even that, which the capture reports as no
    // matched frame.
    entries.insert(entries.begin(), 0);
    return entries;
}

TEST_F(ConsoleWords, RingCaptureMatchesTheNewestSlotTheTableDescribes) {
    ids::RingCapture capture;
    EXPECT_FALSE(ids::scan_ring(capture, {3, 1}));
    EXPECT_EQ(capture.error, "no matched frame (needs --refresh above original)") << "the renderer never answered";
    EXPECT_TRUE(ids::ids_ring_enabled.load());

    save(scan_of(40, {0x1000, 0x1040}));
    save(scan_of(41, {0x1000, 0x1040}));
    save(scan_of(43, {0x1000, 0x1040}));
    save(scan_of(44, {0x2000}));
    {
        // An entry is the matrix address times four plus a state in the low two bits. In the dump
        // further down, state 1 comes out as P and state 3 as S.
        const FakeWorkloadThread renderer(table({0x1000 * 4 + 1, 0x1040 * 4 + 3}));
        ASSERT_TRUE(ids::scan_ring(capture));
        EXPECT_EQ(capture.matched.task_number, 43u) << "the newer of the matching slots";
        // The slot saved before 43 is task 41. A previous task counts here when its number is
        // exactly one lower, not merely when it is the next older slot.
        EXPECT_EQ(capture.has_previous, 0) << "its predecessor is two tasks older";
        EXPECT_EQ(capture.call_table.size(), 2u);
    }
    // Now 44 lies directly before 45, so it is the previous task even though its one matrix,
    // 0x2000, is in neither the table nor task 45.
    save(scan_of(45, {0x1000, 0x1040}));
    {
        const FakeWorkloadThread renderer(table({0x1000 * 4 + 1, 0x1040 * 4 + 3}));
        ASSERT_TRUE(ids::scan_ring(capture));
        EXPECT_EQ(capture.matched.task_number, 45u);
        EXPECT_EQ(capture.has_previous, 1);
        EXPECT_EQ(capture.previous.task_number, 44u);
        std::ostringstream out;
        ids::dump_task(out, capture.matched, &capture.call_table);
        EXPECT_EQ(out.str(), "# task 45 dl=000000 transforms=2 projs=0 cmds=0\n"
                             "P    0 mtx=001000 cmd=000000 dl=000000 t=     0.00,     0.00,     0.00 vtx=   0 "
                             "tris=   2 bursts= 0 st=00000000 mh=0000702D\n"
                             "S    1 mtx=001040 cmd=000000 dl=000000 t=     0.00,     0.00,     0.00 vtx=   0 "
                             "tris=   2 bursts= 0 st=00000000 mh=000071ED\n");
    }
    {
        // No slot holds address 0x3000. The message counts one transform because the placeholder
        // in front is not included.
        const FakeWorkloadThread renderer(table({0x3000 * 4}));
        EXPECT_FALSE(ids::scan_ring(capture));
        EXPECT_EQ(capture.error, "no ring task matches Lumara's 1 transforms");
    }
    {
        const FakeWorkloadThread renderer(table({}));
        ASSERT_TRUE(ids::scan_ring(capture)) << "no transforms: the newest slot without any";
        EXPECT_EQ(capture.matched.task_number, 0u) << "a slot never written since the ring was cleared";
    }
}

TEST_F(ConsoleWords, IdsWordsSwitchTheSettings) {
    // Starts from 600'000 ns. The word takes microseconds, so 1.5 becomes 1500 ns, and without a
    // number it sets 600'000 again.
    ids::ids_budget_base_ns.store(600'000);
    // rfind with position 0 finds the text at the very start or not at all, so this is a prefix
    // test; the figures after it may vary.
    EXPECT_EQ(ids_word("ids budget 1.5").rfind("[ctl] ok ids on=", 0), 0u);
    EXPECT_EQ(ids::ids_budget_base_ns.load(), 1500u);
    ids_word("ids budget");
    EXPECT_EQ(ids::ids_budget_base_ns.load(), 600'000u);
    // A step of 30 is set first, so the 100 checked afterwards must come from the word without a
    // number.
    ids_word("ids step 30");
    ids_word("ids step");
    EXPECT_EQ(ids::ids_max_step.load(), 100.0f);
    const struct {
        const char* line;
        bool on;
    } tier2[] = {{"ids tier2 0", false}, {"ids tier2", true}, {"ids tier2 off", false}, {"ids tier2 yes", true}};
    // The rows alternate between off and on, so each word has to flip the setting the previous one
    // left. A missing value and an unlisted word such as "yes" both switch it on.
    for (const auto& row : tier2) {
        ids_word(row.line);
        EXPECT_EQ(ids::ids_tier2.load(), row.on) << row.line;
    }
    const bool before = ids::interp_ids.load();
    EXPECT_NE(ids_word("ids").find("ok ids on="), std::string::npos) << "nothing changes";
    EXPECT_EQ(ids::interp_ids.load(), before);
    const std::string selftest = ids_word("ids selftest 40");
    EXPECT_EQ(selftest.rfind("[ctl] ok ids selftest n=40 | one_parent_scattered/naive wall=", 0), 0u) << selftest;
    EXPECT_NE(selftest.find(" | static/grid+budget wall="), std::string::npos);
    EXPECT_FALSE(ids::ids_naive.load()) << "the self-test leaves the live matching alone";
    // Tasks ended by other tests in the process may have been filed in the histograms, so they are
    // emptied before the all-zero reply is compared.
    EXPECT_EQ(ids_word("ids slowreset").rfind("[ctl] ok ids ", 0), 0u);
    EXPECT_EQ(ids_word("ids slow"), "[ctl] ok ids slow hist_ms(<.25 <.5 <1 <2 <4 <8 <16 more) wall=0/0/0/0/0/0/0/0 "
                                    "cpu=0/0/0/0/0/0/0/0");
}

TEST_F(ConsoleWords, IdsLogIsWrittenWithItsHeader) {
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "ids.log").string();
    ids_word("ids log " + path);
    EXPECT_TRUE(ids::ids_match_log.load());
    // The line is ten bytes with its newline, which is the written=10 in the reply to "ids log
    // off"; the header in the file is not counted.
    ids::append_match_line("7 300 1 2\n");
    EXPECT_EQ(ids_word("ids log off"), "[ctl] ok ids log written=10 " + path);
    EXPECT_FALSE(ids::ids_match_log.load());
    EXPECT_EQ(read_file(path), "# task id tier rule(2 one-to-one, 3 in order, 4 nearest) parent dist rot_deg scale "
                               "prev_speed prev_rot_deg tris vtx pos\n7 300 1 2\n");
    ids_word("ids log");
    EXPECT_FALSE(ids::ids_match_log.load()) << "no path: logging off";
}

TEST_F(ConsoleWords, IdsDumpAndCallsWriteTheCaptureOrWhyThereIsNone) {
    // Both words share one usage text, so idscalls without a file names idsdump.
    EXPECT_EQ(ids_word("idscalls"), "[ctl] err idsdump FILE [N]");
    // With no frames asked for, the shares and averages come out as 0.0 although nothing was there
    // to divide by.
    EXPECT_EQ(ids_word("idsstat 0"), "[ctl] ok idsstat frames=0 failed=0 transforms=0 drawing=0 all_paired=0.0 "
                                     "moving=0 moving_paired=0.0 moving_skipped=0 moving_per_frame=0.0 "
                                     "worst_unpaired=0 camera_paired=0.0");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "calls.txt";
    {
        // The empty table matches a cleared slot, so the capture itself succeeds and it is the
        // missing call table that is reported. The reason goes into the file as well as the reply.
        const FakeWorkloadThread renderer(table({}));
        EXPECT_EQ(ids_word("idscalls " + file.string()), "[ctl] err idscalls Lumara gave no call tables");
        EXPECT_EQ(read_file(file), "# Lumara gave no call tables\n");
    }
    {
        const FakeWorkloadThread renderer({});
        EXPECT_EQ(ids_word("idsdump " + file.string()),
                  "[ctl] err idsdump no matched frame (needs --refresh above original)");
    }

    save(scan_of(60, {0x1000, 0x1040, 0x1080}));
    save(scan_of(61, {0x1000, 0x1040, 0x1080}));
    // Two entries have state 1 and one has state 2, which gives paired=2 and skipped=1 in the
    // replies below.
    const FakeWorkloadThread renderer(table({0x1000 * 4 + 1, 0x1040 * 4 + 1, 0x1080 * 4 + 2}));
    EXPECT_EQ(ids_word("idscalls " + file.string()), "[ctl] ok idscalls task=61 transforms=3 paired=2 skipped=1");
    const std::string text = read_file(file);
    EXPECT_EQ(text.rfind("# task 61 ", 0), 0u) << text;
    EXPECT_NE(text.find("\nP    1 mtx=001040"), std::string::npos);
    EXPECT_NE(text.find("# ---- Lumara call tables of this frame ----\n001000 P\n001040 P\n001080 S\n"),
              std::string::npos);
    EXPECT_EQ(ids_word("idsdump " + file.string() + " 1"), "[ctl] ok idsdump task=61 transforms=3 paired=2 skipped=1");
    EXPECT_EQ(read_file(file).rfind("# task 60 ", 0), 0u) << "the previous task first";
    // The ring and the table stay the same, so both frames capture task 61: 2 x 3 = 6 transforms,
    // of which 4 are paired, or 66.7 percent, and 2 are skipped.
    EXPECT_EQ(ids_word("idsstat 2"),
              "[ctl] ok idsstat frames=2 failed=0 transforms=6 drawing=6 all_paired=66.7 moving=6 moving_paired=66.7 "
              "moving_skipped=2 moving_per_frame=3.0 worst_unpaired=0 camera_paired=0.0");
}

TEST_F(ConsoleWords, EnhancementWordsReportAndSwitch) {
    zanth::hud::set_mode("expand", true);
    EXPECT_EQ(hfr_word("split maybe").rfind("[ctl] ok split wide=1 views=", 0), 0u);
    zanth::hud::set_flags(false, true);
    // The split is on at this point and the word is neither on nor off, so the setting must
    // survive it.
    hfr_word("split maybe");
    EXPECT_TRUE(zanth::hud::split_enabled()) << "only on and off switch";
    hfr_word("split off");
    EXPECT_FALSE(zanth::hud::split_enabled());
    EXPECT_EQ(hfr_word("hud").rfind("[ctl] ok hud mode=expand supported=1 ", 0), 0u);

    hfr::projection_tags_on.store(1);
    EXPECT_EQ(hfr_word("projids").rfind("[ctl] ok projids state=on camera=", 0), 0u);
    EXPECT_EQ(hfr_word("projids off").rfind("[ctl] ok projids state=off ", 0), 0u);
    EXPECT_EQ(hfr::projection_tags_on.load(), 0);
    hfr::projection_tags_on.store(1);
    EXPECT_EQ(hfr_word("vpsplit").rfind("[ctl] ok vpsplit state=on loads=", 0), 0u);

    // Static, because the hook below is a lambda without captures and still has to leave its
    // arguments where the test can read them.
    static std::int32_t armed[2];
    zanth::gfx::ContextServices services = zanth::gfx::context_services();
    const zanth::gfx::ContextServices saved = services;
    services.arm_trace = [](std::int32_t start, std::int32_t count) {
        armed[0] = start;
        armed[1] = count;
    };
    zanth::gfx::set_context_services(services);
    const struct {
        const char* line;
        std::int32_t count;
    } traces[] = {{"dltrace 0", 1}, {"dltrace 1", 1}, {"dltrace", 1}, {"dltrace 5", 5}, {"dltrace 0x10", 16}};
    for (const auto& row : traces) {
        // The start lies two tasks after the current count and is read afresh for each row, before
        // the word computes its own. A count of 0 or none becomes 1, and hexadecimal is accepted:
        // 0x10 is 16.
        const auto start = static_cast<std::int32_t>(zanth::stats().gfx_tasks.load() + 2);
        EXPECT_EQ(hfr_word(row.line), "[ctl] ok dltrace task=" + std::to_string(start));
        EXPECT_EQ(armed[0], start);
        EXPECT_EQ(armed[1], row.count) << row.line;
    }
    zanth::gfx::set_context_services(saved);

    // Neighbouring addresses 0x40 apart with the same letter fold into one item: 0x1000, 0x1040
    // and 0x1080 become 001000x3P. State 0 prints as U.
    EXPECT_EQ(hfr::debug_items({0x1000 * 4 + 1, 0x1040 * 4 + 1, 0x1080 * 4 + 1, 0x2000 * 4}), " 001000x3P 002000U");
    // States 3 and 2 both print as S, so these two fold together although their low bits differ.
    EXPECT_EQ(hfr::debug_items({0x1000 * 4 + 1, 0x1040 * 4 + 3, 0x1080 * 4 + 2}), " 001000P 001040x2S");
    EXPECT_EQ(hfr_word("lumarafb ram=1"), "[ctl] err lumarafb no renderer yet");
    EXPECT_EQ(hfr_word("pcap 2"), "[ctl] err pcap no renderer yet");
    EXPECT_EQ(hfr_word("pcapfence"), "[ctl] err pcapfence needs an active ride hold");

    for (const char* word : {"ids", "idsstat", "ftime", "latency"}) {
        // Starts as true, so the check passes only if the handler itself declined the word.
        bool taken = true;
        run(&hfr::handle_command, word, &taken);
        EXPECT_FALSE(taken) << word << " is left to the next handlers";
    }
}

TEST_F(ConsoleWords, RendererWordsReachTheApplicationsQueuesAndSwitches) {
    Lumara::ApplicationConfiguration configuration;
    configuration.useDefaultUserPath = false;
    Lumara::Application application(Lumara::ApplicationCore{}, configuration);
    application.presentQueue = std::make_unique<Lumara::PresentQueue>();
    application.workloadQueue = std::make_unique<Lumara::WorkloadQueue>();
    // The words reach the queues through this pointer, so it is published after both queues exist.
    zanth::gfx::current_application.store(&application);

    // The unknown token foo is passed over, and gpu=0 behind it still takes effect.
    EXPECT_EQ(hfr_word("lumarafb ram=1 foo gpu=0"), "[ctl] ok lumarafb ram=1 gpu=0");
    EXPECT_EQ(hfr_word("lumarafb ram= gpu=1"), "[ctl] ok lumarafb ram=0 gpu=1") << "a token without its digit";

    // Without a remembered folder, "pcap 2" has nowhere to write and fails, while "pcap 0" needs
    // no folder. The later "pcap -3" runs with the folder given just before it.
    zanth::capture::set_console_folder({});
    EXPECT_EQ(hfr_word("pcap 2"), "[ctl] err pcap no directory (pcap EVERY DIR or --dump-dir)");
    EXPECT_EQ(hfr_word("pcap 0"), "[ctl] ok pcap every=0 composited=0");
    EXPECT_EQ(hfr_word("pcap 2 " + folder.string()), "[ctl] ok pcap every=2 composited=0");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(application.presentQueue->captureInterval.load(), 2);
    // The reply repeats the number as typed, but the queue's interval is held at 0 for a negative
    // one.
    EXPECT_EQ(hfr_word("pcap -3"), "[ctl] ok pcap every=-3 composited=0");
    EXPECT_EQ(application.presentQueue->captureInterval.load(), 0);
    // A plain file stands where a parent folder would have to be, so creating the folder below it
    // must fail.
    std::ofstream(folder / "file") << "x";
    EXPECT_EQ(hfr_word("pcap 1 " + (folder / "file" / "sub").string()).rfind("[ctl] err pcap ", 0), 0u)
        << "a folder that cannot be made";
    zanth::capture::set_console_folder({});
    zanth::capture::console_every.store(0);
    // The application is a local of this test; the shared pointer must be cleared before it is
    // destroyed.
    zanth::gfx::current_application.store(nullptr);
}

} // namespace hfr_console_test
