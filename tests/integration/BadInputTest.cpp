// Bad input through the real program: `dominoes` run headless on a copy of
// the assets and a fresh data folder, one planted fault per row (a shipped
// or cached configuration, a scene, the build list, a string table, a stored
// preference, an option, a script, the ad network settings). Each row names
// the one line the run must print, its exit status, and what must survive.
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "tests/support/TestDoubles.h"

namespace {

namespace fs = std::filesystem;

// A run's folders and what it printed.
struct ProgramRun {
    // Root of everything one run touches. Assets and data sit below it, and some rows also plant
    // links or an events file directly in it, so removing this one folder cleans up after the row.
    fs::path dir;
    // Stays -1 until execute() has collected the program's end, a value no row expects, so a run
    // that never started fails its status check.
    int status = -1;
    std::string out;  // stdout and stderr together

    fs::path assets() const { return dir / "assets"; }
    // Only builds the path. Whoever plants a file here creates the folder first, as prefs() and
    // the ad network rows do.
    fs::path data() const { return dir / "data"; }

    // Binary mode keeps the planted bytes exact, including cut characters and line ends. The
    // stream is a temporary, so the file is closed and complete when the statement ends, before
    // the program starts. The asset's folder must exist, because ofstream creates files but no
    // folders.
    void write(const std::string& asset, const std::string& text) const {
        std::ofstream(assets() / asset, std::ios::binary | std::ios::trunc) << text;
    }
    // A file that cannot be opened reads as an empty string, which edit() then reports as a
    // missing `from`.
    std::string read(const std::string& asset) const {
        std::ifstream in(assets() / asset, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the first `from` in an asset by `to`.
    void edit(const std::string& asset, const std::string& from, const std::string& to) const {
        std::string text = read(asset);
        const size_t at = text.find(from);
        // Guards against an asset whose wording has changed: without it the row would run on an
        // unedited file and test nothing. The assertion returns from edit() only. The row still
        // runs on, but is already marked failed.
        ASSERT_NE(at, std::string::npos) << asset << " has no " << from;
        write(asset, text.replace(at, from.size(), to));
    }
    // The data folder's store, for planting values before and reading them after.
    std::unique_ptr<platform::Preferences> prefs() const {
        // No sink is attached here, so what the store logs stays out of the test's output. Being
        // static, the log outlives every store this method returns.
        static platform::Log quiet;
        // SQLite creates a missing database file but not its folder. An existing folder is left as
        // it is.
        fs::create_directories(data());
        // Each call opens the store anew and hands it to the caller. Rows let go of it before the
        // program starts, so planting and running do not hold it at the same time.
        return platform::openSqlitePreferences((data() / "prefs.sqlite").string(), quiet);
    }
    bool printed(const std::string& fragment) const { return out.find(fragment) != std::string::npos; }
};

// Rows fill this by position, so the order of the members is part of the table. A row may stop
// after `status`: it then has no survival check and no shell prefix, and runs headless.
struct BadInput {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Runs after the assets were copied and before the program starts, so it can change either
    // folder freely.
    std::function<void(ProgramRun&)> plant;
    std::string args;  // after --headless, --data-dir and --assets; {assets}, {data}, {dir} are the run's folders
    // Matched as a substring, which lets a row leave out parts that vary, such as the path after
    // "\"level\" in ".
    std::string line;  // part of the line the run must print
    int status;
    std::function<void(const ProgramRun&)> survives = [](const ProgramRun&) {};
    // Pasted directly before `exec`, so it must end with a separator such as "; ". Limits and
    // ignored signals set here pass through exec to the program. For example, `ulimit -f 128`
    // counts blocks of 512 bytes and so allows 65536 bytes a file.
    std::string shell = "";  // shell commands before the program (limits)
    bool headless = true;    // false: the window mode (the run must end before a window opens)
};

// GoogleTest finds this overload through the namespace of BadInput and prints the row's name
// instead of the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Runs the program to its end through a shell and fills in run.out and run.status. `args` is taken
// by value because the placeholders are replaced inside it.
void execute(ProgramRun& run, std::string args, const std::string& shell = "", bool headless = true) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{assets}", run.assets().string()},
                                     {"{data}", run.data().string()}, {"{dir}", run.dir.string()}}) {
        // Replaces every occurrence, searching from the start again each time until none is left.
        // "{data}/../data/./prefs.sqlite" thus becomes the run's data path followed by
        // "/../data/./prefs.sqlite". The loop ends only because the folder paths contain no
        // placeholder themselves.
        for (size_t at; (at = args.find(key)) != std::string::npos;) args.replace(at, key.size(), value);
    }
    // `exec` puts the program in the shell's place, so pclose() reports the program's own end. The
    // folders are in single quotes and must contain none, while `args` is left for the shell to
    // split into words. It comes after the standard options, so a row can give one again, as
    // DataDirEmpty does with "--data-dir=".
    const std::string command = shell + "exec '" + DOM_DOMINOES_EXE + "'" + (headless ? " --headless" : "") +
                                " --data-dir '" + run.data().string() + "' --assets '" + run.assets().string() + "' " +
                                args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // On failure this leaves execute() with the status still -1, and the caller's status check
    // fails as well.
    ASSERT_NE(pipe, nullptr);
    // The output is read to its end before pclose(). A program that prints more than the pipe
    // holds would otherwise block, or be stopped by SIGPIPE once the pipe is closed.
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // Death by a signal is mapped to 128 plus its number, as shells do: a segmentation fault,
    // signal 11, gives 139. Rows expect 0, 1 or 2, so a crash cannot pass for a normal end.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Holds no state. Each row builds its own ProgramRun, so rows do not depend on one another.
class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, OneLineAndNothingLost) {
    const BadInput& c = GetParam();
    ProgramRun run;
    run.dir = testsupport::makeTestRoot("bad-input");
    // fs::copy without an overwrite option fails on a file that already exists, so the target has
    // to be gone first.
    fs::remove_all(run.assets());
    fs::copy(DOM_ASSETS_DIR, run.assets(), fs::copy_options::recursive);
    // Must come after the copy, since rows edit or remove copied assets, and before execute(),
    // since the program is to meet the fault from its first moment.
    c.plant(run);
    execute(run, c.args, c.shell, c.headless);
    // A build without the window module (the thread sanitizer's) cannot run the window's cases.
    if (!c.headless && run.printed("cannot load the window module")) GTEST_SKIP() << run.out;

    // Shows at most the last 3000 characters, where the end of a run is explained: 5000 characters
    // are shown from 2000 on, and shorter output from 0. The size test also keeps the unsigned
    // subtraction from wrapping. The checks are EXPECT, so survives() still runs after a mismatch.
    EXPECT_EQ(run.status, c.status) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_TRUE(run.printed(c.line)) << "no line with: " << c.line;
    // Never a crash or a sanitizer report, whatever the input.
    EXPECT_FALSE(run.printed("runtime error")) << run.out;
    EXPECT_FALSE(run.printed("AddressSanitizer")) << run.out;
    // The program has ended by now, so the store can be opened and holds its final values. It has
    // to happen before the folder is removed.
    c.survives(run);
    fs::remove_all(run.dir);
}

// Part of the summary for one level played with --autoplay 1. Rows whose fault needs no message of
// its own use it as their expected line.
const std::string kWon = "1 won, 0 lost";
// Far past the 256 levels that the expected messages name. The constants in this file are
// initialised from top to bottom, so this one must stay above the cached configurations built from
// it, and those above kCases.
const std::string kDeep = testsupport::nestedArrays(100000);
const std::string kShippedChannel = R"("channel": "dravix")";

// The game played one level and stored the next; the run was counted once.
void playedOnLevel1(const ProgramRun& run) {
    EXPECT_TRUE(run.printed(kWon));
    auto prefs = run.prefs();
    // The default of -1 tells a key that was never stored from any real value. Winning level 1
    // stores 2, the level to play next, also when the level stored before was unusable.
    EXPECT_EQ(prefs->getInt("level", -1), 2);
    EXPECT_EQ(prefs->getInt("appruncount", -1), 1);
}

void cachedCopyKept(const ProgramRun& run, const char* key, const std::string& copy) {
    // Compares the whole text, so a cached copy that was shortened, rewritten or removed fails,
    // even though the run refused to use it.
    EXPECT_EQ(run.prefs()->getString(key), copy);
}

// A store with a stored level and run count, for the rows where the run must
// leave it exactly as it was.
void storedLevel5(ProgramRun& r) {
    // The store closes when the function returns, so both values are written before the program
    // opens it.
    auto prefs = r.prefs();
    prefs->setInt("level", 5);
    prefs->setInt("appruncount", 7);
}
void level5Untouched(const ProgramRun& r) {
    // Autoplay would open the stored level, so a win of level 5 in the output would mean the run
    // got past the refusal.
    EXPECT_FALSE(r.printed("level 5: won")) << "refused before the run";
    auto prefs = r.prefs();
    // 5 and 7 differ from the default of -1 and from what a first run leaves behind, 2 and 1. A
    // store that was truncated or made anew would therefore show here.
    EXPECT_EQ(prefs->getInt("level", -1), 5);
    EXPECT_EQ(prefs->getInt("appruncount", -1), 7) << "not even counted";
}
void link(const fs::path& target, const fs::path& at) {
    // A symbolic link can be made only in a folder that exists. This also creates the data folder
    // for the row that plants nothing else in it.
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}
// A file of `bytes` bytes that is one JSON string.
std::string bigJsonText(size_t bytes) { return "\"" + std::string(bytes - 2, 'x') + "\""; }
// One step above the 16 MiB limit: 17 * 1048576 = 17825792, the size the expected message quotes.
// bigJsonText() counts its two quotes in the size, so the file has exactly this length. The size
// must be at least 2 there.
constexpr size_t kSeventeenMiB = size_t{17} << 20;

// Apart from the deep value this is an ordinary object, so the depth is the one thing to refuse.
// The row compares the stored copy with this same string afterwards.
const std::string kDeepCachedGb = R"({"appname":"Cached",)" + kShippedChannel + R"(,"advertparam_x":)" + kDeep + "}";
const std::string kDeepCachedAd = R"({"vendorList":[{"name":"Unity","appid":)" + kDeep + R"(}],"placeList":[]})";

// The statuses follow a pattern: 0 where the run carries on despite the fault, 1 for an unusable
// build list or an output that cannot be written, and 2 for options, scripts and paths refused up
// front. A new row should fit one of these.
const BadInput kCases[] = {
    // ---- the global configuration, shipped and cached
    {"ShippedGlobalNestedTooDeep",
     [](ProgramRun& r) { r.edit("streaming/gbcfg.json", R"("debug": false)", R"("debug": false, "x": )" + kDeep); },
     "--autoplay 1", "VEMUManager assetsCFG is not a JSON object, ignored: nested deeper than 256 levels", 0,
     playedOnLevel1},
    {"ShippedGlobalNotJson", [](ProgramRun& r) { r.write("streaming/gbcfg.json", "{\"appname\": "); }, "--autoplay 1",
     "VEMUManager assetsCFG is not a JSON object, ignored: ", 0, playedOnLevel1},
    {"ShippedGlobalDebugNotABoolean",
     [](ProgramRun& r) { r.edit("streaming/gbcfg.json", R"("debug": false)", R"("debug": 1)"); }, "--autoplay 1",
     "read gbcfg debug is not a boolean, kept False", 0, playedOnLevel1},
    {"CachedGlobalNestedTooDeep", [](ProgramRun& r) { r.prefs()->setString("gbconfig", kDeepCachedGb); }, "--autoplay 1",
     "VEMUManager localCFG is not a JSON object, ignored: nested deeper than 256 levels", 0,
     [](const ProgramRun& r) {
         playedOnLevel1(r);
         // Ignoring the cached text must not erase it: the stored string stays as planted.
         cachedCopyKept(r, "gbconfig", kDeepCachedGb);
     }},
    {"CachedGlobalIsAnInteger", [](ProgramRun& r) { r.prefs()->setInt("gbconfig", 7); }, "--frames 30",
     "\"gbconfig\" in ", 0, [](const ProgramRun& r) { EXPECT_EQ(r.prefs()->getInt("gbconfig", 0), 7); }},
    // ---- the ad configuration, shipped and cached
    {"ShippedAdVendorNestedTooDeep",
     [](ProgramRun& r) { r.edit("streaming/adcfg.json", R"("appid": "4718263")", R"("appid": )" + kDeep); },
     "--autoplay 1", "AdvertManager libInitByJConfig param null", 0, playedOnLevel1},
    {"ShippedAdPlacementNestedTooDeep",
     [](ProgramRun& r) { r.edit("streaming/adcfg.json", R"("playModel": "Rotate")", R"("playModel": )" + kDeep); },
     "--autoplay 1", "AdvertManager libInitByJConfig param null", 0, playedOnLevel1},
    {"ShippedAdUnitNestedTooDeep",
     [](ProgramRun& r) { r.edit("streaming/adcfg.json", R"("showTimes": 1)", R"("showTimes": )" + kDeep); },
     "--autoplay 1", "AdvertManager libInitByJConfig param null", 0, playedOnLevel1},
    {"ShippedAdLaunchTimeNotANumber",
     [](ProgramRun& r) { r.edit("streaming/adcfg.json", R"("launchTime": 0)", R"("launchTime": "soon")"); }, "--autoplay 1",
     "libInitByJConfig place levelend_it without launchTime or show, skipped", 0, playedOnLevel1},
    {"ShippedAdNotinitNotABoolean",
     [](ProgramRun& r) { r.edit("streaming/adcfg.json", R"("appid": "4718263")", R"("appid": "4718263", "notinit": 2)"); },
     "--autoplay 1", "libInitByJConfig vendor notinit is not a boolean, false used", 0, playedOnLevel1},
    {"CachedAdNestedTooDeep", [](ProgramRun& r) { r.prefs()->setString("adconfig", kDeepCachedAd); }, "--autoplay 1",
     "AdvertManager libInitByJConfig param null", 0,
     [](const ProgramRun& r) {
         playedOnLevel1(r);
         cachedCopyKept(r, "adconfig", kDeepCachedAd);
     }},
    // ---- scenes and the build list
    {"SceneNameIsANumber",
     [](ProgramRun& r) { r.edit("scenes/level01.json", R"("name": "Main Camera")", R"("name": 5)"); }, "--frames 60",
     "level01.json refused: objects[0].name is not a string", 0,
     [](const ProgramRun& r) {
         // With its scene refused there is no level to win, yet the run is still counted once.
         EXPECT_FALSE(r.printed("level 1: won"));
         EXPECT_EQ(r.prefs()->getInt("appruncount", -1), 1);
     }},
    {"SceneActiveIsANumber",
     [](ProgramRun& r) { r.edit("scenes/level01.json", R"("name": "Floor")", R"("name": "Floor", "active": 1)"); },
     "--frames 60", "level01.json refused: objects[1].active is not a boolean", 0},
    {"SceneComponentTypeIsANumber",
     [](ProgramRun& r) { r.edit("scenes/level01.json", R"("type": "Camera")", R"("type": 9)"); }, "--frames 60",
     ".type is not a string", 0},
    {"SceneNestedTooDeep",
     [](ProgramRun& r) { r.edit("scenes/level01.json", R"("name": "level01")", R"("name": "level01", "x": )" + kDeep); },
     "--frames 60", "level01.json refused: not JSON: nested deeper than 256 levels", 0},
    {"SceneWithoutObjects", [](ProgramRun& r) { r.write("scenes/level01.json", R"({"name": "level01"})"); }, "--frames 60",
     "level01.json refused: the scene has no \"objects\" array", 0},
    {"SceneFileMissing", [](ProgramRun& r) { fs::remove(r.assets() / "scenes/level02.json"); }, "--autoplay 1",
     "level02.json refused: cannot read the file", 0,
     [](const ProgramRun& r) { EXPECT_EQ(r.prefs()->getInt("level", -1), 2) << "the won level is stored all the same"; }},
    {"BuildListNestedTooDeep", [](ProgramRun& r) { r.write("scenes/build.json", R"({"scenes": )" + kDeep + "}"); },
     "--frames 10", "build.json is not JSON: nested deeper than 256 levels", 1},
    {"BuildListEntryNotAText", [](ProgramRun& r) { r.write("scenes/build.json", R"({"scenes": ["start.json", 3]})"); },
     "--frames 10", "a scene entry is not a string", 1},
    // ---- string tables
    {"StringTableCutChinese",
     [](ProgramRun& r) {
         // Lead bytes E2 and E5 announce three-byte UTF-8 characters. The first row of the table
         // holds one whole character and then E2 80 with the line end where the third byte
         // belongs. The last row stops after E2 80 at the end of the file, so a reader that trusts
         // the lead byte would step past the text.
         r.write("resources/localizations/string.txt",
                 "level|Level|\xE5\x85\xB3\xE2\x80\nlevelcomp|Done|\xE5\xAE\x8C\xE6\x88\n"
                 "opps|Oops|\xE2\x80\ntaptoplay|Tap|\xE2\x80");
     },
     "--autoplay 1 --lang zh", kWon, 0, playedOnLevel1},
    {"StringTableMissing", [](ProgramRun& r) { fs::remove(r.assets() / "resources/localizations/string.txt"); },
     "--autoplay 1", "Read Local Config file failed, confirm Resources/localizations/string.* is exist.", 0,
     playedOnLevel1},
    // ---- stored preferences
    {"StoredLevelIsAText", [](ProgramRun& r) { r.prefs()->setString("level", "three"); }, "--autoplay 1",
     "\"level\" in ", 0, playedOnLevel1},
    {"StoredLevelOutOfRange", [](ProgramRun& r) { r.prefs()->setInt("level", INT64_MAX); }, "--autoplay 1",
     "is outside 1..53; opening level 1", 0, playedOnLevel1},
    {"RunCountAtTheLargestInt", [](ProgramRun& r) { r.prefs()->setInt("appruncount", INT_MAX); }, "--autoplay 1", kWon, 0,
     [](const ProgramRun& r) { EXPECT_EQ(r.prefs()->getInt("appruncount", -1), INT_MAX); }},
    {"RunCountIsAText", [](ProgramRun& r) { r.prefs()->setString("appruncount", "many"); }, "--frames 30",
     "\"appruncount\" in ", 0, [](const ProgramRun& r) { EXPECT_EQ(r.prefs()->getInt("appruncount", -1), 1); }},
    // ---- options
    {"FramesNotANumber", [](ProgramRun&) {}, "--frames 1e3", "--frames needs a number of frames, not '1e3'", 2},
    {"FramesPastLong", [](ProgramRun&) {}, "--frames 99999999999999999999", "--frames needs a number of frames", 2},
    {"AutoplayZero", [](ProgramRun&) {}, "--autoplay 0", "--autoplay needs a number of levels, not '0'", 2},
    {"LanguageUnknown", [](ProgramRun&) {}, "--lang fr", "--lang takes en or zh, not 'fr'", 2},
    {"OptionWithoutValue", [](ProgramRun&) {}, "--script", "--script needs a value", 2},
    // ---- scripts
    {"ScriptNotJson", [](ProgramRun& r) { r.write("play.jsonl", "{\"wait\": 1}\n{wait: 2}\n"); }, "--script {assets}/play.jsonl",
     "line 2: not JSON: ", 2},
    {"ScriptNestedTooDeep", [](ProgramRun& r) { r.write("play.jsonl", kDeep + "\n"); }, "--script {assets}/play.jsonl",
     "line 1: not JSON: nested deeper than 256 levels", 2},
    {"ScriptPointerFarOff",
     [](ProgramRun& r) { r.write("play.jsonl", "{\"pointer\": \"down\", \"x\": 1e300, \"y\": 0}\n"); },
     "--script {assets}/play.jsonl", "line 1: \"pointer\" needs numbers \"x\" and \"y\"", 2},
    {"ScriptWaitNegative", [](ProgramRun& r) { r.write("play.jsonl", "{\"wait\": -5}\n"); }, "--script {assets}/play.jsonl",
     "line 1: \"wait\" needs a number of frames", 2},
    {"ScriptMissing", [](ProgramRun&) {}, "--script {assets}/none.jsonl", "cannot read the script", 2},
    // ---- output paths that are the data folder's own files: refused before anything is written
    {"EventsOutIsTheStore", storedLevel5, "--autoplay 1 --events-out {data}/prefs.sqlite",
     "--events-out " , 2, level5Untouched},
    {"EventsOutIsTheStoreThroughDots", storedLevel5, "--autoplay 1 --events-out {data}/../data/./prefs.sqlite",
     "is the data folder's own ", 2, level5Untouched},
    {"EventsOutIsALinkToTheStore",
     [](ProgramRun& r) {
         storedLevel5(r);
         // Neither the folder nor the file name resembles the store's, so comparing path texts is
         // not enough: the link has to be followed. The store exists already, so the link
         // resolves.
         link(r.data() / "prefs.sqlite", r.dir / "out" / "events.jsonl");
     },
     "--autoplay 1 --events-out {dir}/out/events.jsonl", "is the data folder's own ", 2, level5Untouched},
    {"EventsOutIsAHardLinkToTheStore",
     [](ProgramRun& r) {
         storedLevel5(r);
         // A hard link has no target to follow, and resolving both paths still gives two different
         // names. Only the identity of the file shows they are the same. The store must exist
         // before the link can be made.
         fs::create_hard_link(r.data() / "prefs.sqlite", r.dir / "events.jsonl");
     },
     "--autoplay 1 --events-out {dir}/events.jsonl", "is the data folder's own ", 2, level5Untouched},
    {"EventsOutIsTheWal", storedLevel5, "--autoplay 1 --events-out {data}/prefs.sqlite-wal", "prefs.sqlite-wal", 2,
     level5Untouched},
    {"EventsOutIsTheShm", storedLevel5, "--autoplay 1 --events-out {data}/prefs.sqlite-shm", "prefs.sqlite-shm", 2,
     level5Untouched},
    {"EventsOutIsTheLog", storedLevel5, "--autoplay 1 --events-out {data}/dominoes.log", "dominoes.log; choose a file", 2,
     level5Untouched},
    {"ScreenshotIsTheStore", storedLevel5, "--screenshot {data}/prefs.sqlite --frames 5",
     "--screenshot ", 2, level5Untouched, "", false},
    {"LogIsALinkToTheStore",
     [](ProgramRun& r) {
         storedLevel5(r);
         // No option names the store in this row; the program's own log path leads to it.
         link(r.data() / "prefs.sqlite", r.data() / "dominoes.log");
         // A file cannot be renamed onto a folder, and the entry inside keeps a plain remove from
         // clearing it away. The link therefore stays at dominoes.log when the program comes to
         // open its log.
         fs::create_directories(r.data() / "dominoes.previous.log" / "full");  // the log cannot be moved aside
     },
     "--autoplay 1", "is the preferences store", 2, level5Untouched},
    // ---- outputs that cannot be written: said once, the run goes on and ends non-zero
    {"EventsOutIsDevFull", [](ProgramRun&) {}, "--autoplay 1 --events-out /dev/full",
     "cannot write the events file /dev/full: No space left on device", 1,
     [](const ProgramRun& r) {
         playedOnLevel1(r);
         // The first and the last match are the same only if there is no second one. That there is
         // one at all is checked by the row's expected line.
         EXPECT_EQ(r.out.find("cannot write the events file"), r.out.rfind("cannot write the events file")) << "once";
     }},
    {"LogIsALinkToDevFull",
     [](ProgramRun& r) {
         // /dev/full opens like any file and fails each write with "No space left on device", so
         // the fault appears at the first write and not at the open.
         link("/dev/full", r.data() / "dominoes.log");
         // Blocks the move of the old log, as in LogIsALinkToTheStore. Otherwise the link could be
         // moved aside and a fresh, writable log take its place.
         fs::create_directories(r.data() / "dominoes.previous.log" / "full");
     },
     "--autoplay 1", "[error] log: cannot write ", 1,
     [](const ProgramRun& r) {
         playedOnLevel1(r);
         EXPECT_EQ(r.out.find("log: cannot write"), r.out.rfind("log: cannot write")) << "once";
     }},
    {"DataDirEmpty", [](ProgramRun&) {}, "--data-dir=", "--data-dir needs a folder, not ''", 2},
    // ---- a full disk: every file of the run is held to 64 KiB (SIGXFSZ ignored: writes fail with EFBIG)
    {"DiskFullWhilePlaying", [](ProgramRun&) {}, "--autoplay 8", "writes could not be stored in ", 1,
     [](const ProgramRun& r) {
         EXPECT_TRUE(r.printed("; progress was not stored (")) << "the autoplayer's last line says so";
         // find and rfind also agree when there is no match, so this rules out a repeated line
         // without demanding one.
         EXPECT_EQ(r.out.find("Preferences: cannot"), r.out.rfind("Preferences: cannot")) << "one line, not one a frame";
         // What did reach the disk is a sound store: it opens without an error line.
         platform::Log log;
         // Collects whatever the store logs while opening, which makes a damaged file visible as a
         // line of text.
         auto lines = std::make_shared<platform::CaptureLogSink>();
         log.addSink(lines);
         auto prefs = platform::openSqlitePreferences((r.data() / "prefs.sqlite").string(), log);
         // front() is evaluated only when the check fails, and then there is at least one line to
         // take.
         EXPECT_TRUE(lines->texts().empty()) << lines->texts().front();
         EXPECT_EQ(prefs->getInt("appruncount", -1), 1);
         // How many wins fit before the limit is not fixed, so any level from 1 up is accepted.
         // The default of 1 covers a store in which no level was saved.
         EXPECT_GE(prefs->getInt("level", 1), 1);
     },
     "ulimit -f 128; trap '' XFSZ; "},
    // ---- files over the size limits say so
    {"ShippedGlobalTooLarge", [](ProgramRun& r) { r.write("streaming/gbcfg.json", bigJsonText(kSeventeenMiB)); },
     "--autoplay 1", "gbcfg.json is larger than 16 MiB (17825792 bytes), not read", 0, playedOnLevel1},
    {"StringTableTooLarge",
     [](ProgramRun& r) { r.write("resources/localizations/string.txt", std::string(kSeventeenMiB, 'x')); },
     "--autoplay 1", "string.txt is larger than 16 MiB", 0,
     [](const ProgramRun& r) {
         playedOnLevel1(r);
         EXPECT_EQ(r.out.find("is larger than 16 MiB"), r.out.rfind("is larger than 16 MiB")) << "once";
     }},
    {"CachedAdTooLarge", [](ProgramRun& r) { r.prefs()->setString("adconfig", bigJsonText(9u << 20)); }, "--autoplay 1",
     "ad configuration not read: larger than 8 MiB (9437184 bytes)", 0, playedOnLevel1},
    // ---- a script wait past what the run can go
    {"ScriptWaitPastADay", [](ProgramRun& r) { r.write("play.jsonl", "{\"wait\": 2147483647}\n"); },
     "--script {assets}/play.jsonl", "line 1: \"wait\" of 2147483647 frames is longer than the run's limit", 2},
    {"ScriptWaitPastTheFrames", [](ProgramRun& r) { r.write("play.jsonl", "{\"wait\": 5}\n{\"wait\": 101}\n"); },
     "--script {assets}/play.jsonl --frames 100", "line 2: \"wait\" of 101 frames is longer than the run's limit of 100 frames", 2},
    // ---- the simulated networks' settings
    {"AdNetworkSettingsWrongTypes",
     [](ProgramRun& r) {
         // Nothing else has created the data folder yet, and ofstream would not do it.
         fs::create_directories(r.data());
         // Two settings have a wrong type, a text for fillRate and a number for presenter. The
         // expected line covers the first, and the level must still be won with both present.
         std::ofstream(r.data() / "ad_networks.json") << R"({"TopOn": {"fillRate": "all"}, "presenter": 3})";
     },
     "--autoplay 1", "ad_networks.json: TopOn.fillRate is not a number, kept", 0, playedOnLevel1},
    {"AdNetworkSettingsNestedTooDeep",
     [](ProgramRun& r) {
         fs::create_directories(r.data());
         std::ofstream(r.data() / "ad_networks.json") << R"({"Unity": )" + kDeep + "}";
     },
     "--autoplay 1", "ad_networks.json not read: nested deeper than 256 levels", 0, playedOnLevel1},
};

// Makes one test per row, named like Table/BadInputs.OneLineAndNothingLost/ScriptNotJson, so a
// single row can be picked with --gtest_filter. Without the name function the rows would be
// numbered, and the numbers would shift with each row inserted.
INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
