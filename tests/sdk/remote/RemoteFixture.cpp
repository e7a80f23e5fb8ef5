/*
 * Assembles the services that remote-configuration tests run on, feeds everything observable into
 * one journal, and steps coroutine sequences to their end. A log sink, a preference observer and a
 * native-bridge subclass append to the same journal, so the relative order of log lines,
 * preference writes and native calls is kept. A test first calls startSdk, which writes the files,
 * initialises the SDK and empties the recorders. It then passes a task to run and reads the result
 * through the query methods, which filter the journal, the log capture or the recorded calls.
 */
#include "RemoteFixture.h"

#include <fstream>
#include <variant>

#include "platform/ProcessState.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "tests/support/TestDoubles.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace remotetest {

namespace {

class JournalSink : public platform::LogSink {
public:
    explicit JournalSink(Journal& journal) : m_journal(journal) {}
    void write(platform::LogChannel, const std::string& line) override { m_journal.add("log " + line); }

private:
    Journal& m_journal;
};

class JournalNativeBridge : public platform::RecordingNativeBridge {
public:
    explicit JournalNativeBridge(Journal& journal) : m_journal(journal) {}
    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<platform::NativeArg>& args) override {
        std::string entry = "native " + method;
        for (const auto& arg : args) {
            if (std::holds_alternative<std::monostate>(arg))
                entry += " <none>";
            else if (auto* s = std::get_if<std::string>(&arg))
                entry += " [" + *s + "]";
            else
                entry += " " + std::to_string(std::get<int32_t>(arg));
        }
        m_journal.add(entry);
        platform::RecordingNativeBridge::callStatic(className, method, args);
    }

private:
    Journal& m_journal;
};

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // An ofstream does not create missing folders; without this the write would fail silently.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// "log " comes from JournalSink, the rest from the SDK's own line. Callers append the tag and a
// space, so the tag "Advert" does not also match "AdvertManager".
const std::string kLinePrefix = "log VEMUMSG ";

}  // namespace

RemoteTest::RemoteTest() {
    m_dir = testsupport::makeTestRoot("remote-test");

    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    m_capture = std::make_shared<platform::CaptureLogSink>();
    set->log->addSink(m_capture);
    set->log->addSink(std::make_shared<JournalSink>(m_journal));
    auto prefs = std::make_unique<platform::MemoryPreferences>();
    // Brackets keep the string "5" ("k=[5]") apart from the integer 5 ("k=5"), and an empty string
    // ("k=[]") apart from a deletion. The lambda captures this, so the preferences must not be
    // written once the fixture is gone.
    prefs->setObserver([this](const std::string& key, const platform::Preferences::Value& value) {
        std::string text;
        if (auto* s = std::get_if<std::string>(&value))
            text = "[" + *s + "]";
        else if (auto* i = std::get_if<int64_t>(&value))
            text = std::to_string(*i);
        else
            text = "<deleted>";
        m_journal.add("pref " + key + "=" + text);
    });
    // The raw pointer is taken before ownership moves into the set; it must not be used after
    // m_services is reset.
    m_prefs = prefs.get();
    set->prefs = std::move(prefs);
    set->files = std::make_unique<platform::DesktopFiles>((m_dir / "assets").string(), (m_dir / "data").string());
    auto native = std::make_unique<JournalNativeBridge>(m_journal);
    m_native = native.get();
    set->native = std::move(native);
    set->clock = std::make_unique<platform::ManualClock>(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
    set->random = std::make_unique<platform::StdRandom>(7);
    m_services.emplace(std::move(set));
    m_world.emplace();

    // Step mode, timeouts and the base address are process-wide, so they are set after the reset,
    // which then cannot undo them.
    platform::ProcessState::resetAll();
    AdvertNetworks::hub().setStepMode(true);
    // Short enough for a fast suite, long enough for a loaded machine.
    VEMURemoteRequest::options().connectTimeoutMs = 2000;
    // Stays well below the 10 s limit in run(), so a stalled request can time out before the frame
    // loop gives up.
    VEMURemoteRequest::options().totalTimeoutMs = 3000;
    VEMUManager::setServerBaseUrlOverride(m_server.base());
}

RemoteTest::~RemoteTest() {
    // Sequences first: they may point into the ad manager.
    m_world->sequences().clear();
    m_world.reset();
    platform::ProcessState::resetAll();
    m_services.reset();
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void RemoteTest::startSdk(const std::optional<std::string>& cachedGb, const std::optional<std::string>& cachedAd,
                          const std::string& shippedGb, const std::string& shippedAd) {
    writeFile(m_dir / "assets" / "streaming" / "gbcfg.json", shippedGb);
    writeFile(m_dir / "assets" / "streaming" / "adcfg.json", shippedAd);
    // An empty optional leaves the key unset, whereas an empty string is stored. Both writes come
    // before init() and pass through the observer, so they land in the journal until it is cleared
    // below.
    if (cachedGb) m_prefs->setString("gbconfig", *cachedGb);
    if (cachedAd) m_prefs->setString("adconfig", *cachedAd);
    ASSERT_TRUE(VEMUManager::init());
    ASSERT_NE(VEMUManager::m_adManager, nullptr);
    // All three recorders are emptied because errorLines() and nativeCalls() do not read the
    // journal.
    m_journal.clear();
    m_capture->clear();
    m_native->calls.clear();
}

int RemoteTest::run(engine::Task task) {
    m_world->sequences().start(std::move(task));
    // Uses real time, since the service clock is a manual one. The loop waits for every running
    // sequence, not just this task.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int frames = 0;
    while (m_world->sequences().running() > 0 && std::chrono::steady_clock::now() < limit) {
        m_world->frame(1.0f / 60.0f);
        ++frames;
        // Gives network transfers real time to progress; otherwise thousands of simulated frames
        // could pass during one request.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_world->sequences().running(), 0u) << "sequence still running after 10 s";
    return frames;
}

std::vector<std::string> RemoteTest::linesOf(const std::string& tag) const {
    std::vector<std::string> out;
    const std::string prefix = kLinePrefix + tag + " ";
    for (const auto& entry : m_journal.entries())
        if (entry.rfind(prefix, 0) == 0) out.push_back(entry.substr(prefix.size()));
    return out;
}

std::vector<std::string> RemoteTest::journalOf(const std::string& tag) const {
    std::vector<std::string> out;
    const std::string prefix = kLinePrefix + tag + " ";
    for (const auto& entry : m_journal.entries()) {
        // With the tag "VEMUManager", "log VEMUMSG VEMUManager x" becomes "x", "pref k=1" is kept
        // whole, and log lines with another tag are dropped.
        if (entry.rfind(prefix, 0) == 0)
            out.push_back(entry.substr(prefix.size()));
        else if (entry.rfind("log ", 0) != 0)
            out.push_back(entry);
    }
    return out;
}

int RemoteTest::errorLines() const {
    // Counted from the capture because journal entries do not carry the channel.
    int n = 0;
    for (const auto& line : m_capture->lines())
        if (line.channel == platform::LogChannel::Error) ++n;
    return n;
}

bool RemoteTest::logContains(const std::string& fragment) const { return m_capture->contains(fragment); }

std::optional<std::string> RemoteTest::pref(const std::string& key) const { return m_prefs->getString(key); }

std::vector<platform::RecordingNativeBridge::Call> RemoteTest::nativeCalls(const std::string& method) const {
    std::vector<platform::RecordingNativeBridge::Call> out;
    for (const auto& call : m_native->calls)
        if (call.method == method) out.push_back(call);
    return out;
}

engine::Task endFrameOf(engine::Task child, engine::Scheduler* scheduler, int64_t* endFrame) {
    // The child is a by-value parameter, so it lives in this coroutine's frame across suspensions.
    // The two pointers are only borrowed and must outlive the task.
    co_await child;
    *endFrame = scheduler->frame();
}

}  // namespace remotetest
