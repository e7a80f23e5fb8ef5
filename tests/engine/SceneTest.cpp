/*
 * Writes scene texts to files, loads them through the world and checks what is built, when a
 * requested load happens, how bad files are refused and what observers hear. The position of a
 * text in the writeScenes list is its build index. The Holder component is registered before any
 * test runs, so that scene files can name it, set its fields and call its method. Refusals are
 * checked through a captured log as well as through the load's result.
 */
#include "EngineFixture.h"

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/SceneBuilder.h"
#include "tests/support/TestDoubles.h"
#include "engine/UI.h"

using namespace enginetest;

namespace {

// Has one field for each kind of value the first scene sets: float, int, bool, text, vector, a
// reference to an object and a reference to a component.
class Holder : public engine::Behaviour {
public:
    float speed = 0;
    int count = 0;
    bool flag = false;
    std::string text;
    engine::Vec3 where;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::UIText> label;
    int clicks = 0;
    static inline int awakes = 0;
    // Filled from inside awake, and only when target has resolved by then. Reading h->target after
    // the load could not show that the reference was there in time.
    static inline std::string seenTargetName;
    void awake() override {
        ++awakes;
        // References resolve before any awake.
        if (target) seenTargetName = target->name();
    }
    void Press() { ++clicks; }
};

// The constructor runs during static initialization, through the global object declared with it.
// The strings are the names that scene files use, and the method entry is what lets an onClick
// call reach Press.
struct RegisterHolder {
    RegisterHolder() {
        engine::ComponentRegistry::global()
            .add<Holder>("Holder")
            .field("speed", &Holder::speed)
            .field("count", &Holder::count)
            .field("flag", &Holder::flag)
            .field("text", &Holder::text)
            .field("where", &Holder::where)
            .field("target", &Holder::target)
            .field("label", &Holder::label)
            .method("Press", &Holder::Press);
    }
} registerHolder;

// The order of the objects matters: "Parent" refers to "Label" and "Late", which both come after
// it, so the references cannot be resolved in a single pass from top to bottom. "Label" is
// inactive, which shows that a reference also reaches an object the plain find() skips.
const char* kScene0 = R"({"name": "zero", "objects": [
  {"name": "Keeper"},
  {"name": "Parent", "position": [1, 0, 0], "euler": [0, 90, 0], "components": [
     {"type": "Holder", "speed": 2.5, "count": 3, "flag": true, "text": "hi", "where": [1, 2, 3],
      "target": {"ref": "Late"}, "label": {"ref": "Label"}}],
   "children": [{"name": "Kid", "position": [0, 0, 1], "tag": "Dom"}]},
  {"name": "Button", "components": [{"type": "UIButton",
     "onClick": [{"target": {"ref": "Parent"}, "component": "Holder", "method": "Press"}]}]},
  {"name": "Label", "active": false, "components": [{"type": "UIText", "text": "x"}]},
  {"name": "Late"}
]})";

// A small valid scene with a single object, "Fresh", whose presence tells the tests that this
// scene is the one loaded.
const char* kScene1 = R"({"name": "one", "objects": [{"name": "Fresh", "components": [{"type": "Holder"}]}]})";

}  // namespace

TEST_F(EngineTest, SceneFileSetsFieldsResolvesReferencesAndBuildsHierarchy) {
    writeScenes({kScene0, kScene1});
    Holder::awakes = 0;
    ASSERT_TRUE(world.loadSceneNow(0));
    auto* parent = world.find("Parent");
    ASSERT_NE(parent, nullptr);
    auto* h = parent->getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->count, 3);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->text, "hi");
    EXPECT_EQ(h->where, engine::Vec3(1, 2, 3));
    EXPECT_EQ(Holder::seenTargetName, "Late") << "a reference to an object later in the file resolves before awake";
    // The file gives just the object name "Label"; the field's type, a reference to UIText,
    // decides that the component on that object is meant.
    ASSERT_TRUE(h->label);
    EXPECT_EQ(h->label->text, "x");
    // Kid: parent at x=1 turned 90 degrees, so its local forward offset lands on +x.
    auto kid = world.find("Kid")->transform().position();
    EXPECT_NEAR(kid.x, 2, 1e-5);
    EXPECT_NEAR(kid.z, 0, 1e-5);
    EXPECT_EQ(world.activeBuildIndex(), 0);

    EXPECT_TRUE(world.clickButton("Button"));
    EXPECT_EQ(h->clicks, 1) << "persistent onClick call reaches the component's method";
    // An unknown button name gives false and is not an error that stops the caller.
    EXPECT_FALSE(world.clickButton("NoSuchButton"));
}

// The camera's fields, each set away from its default, all read from a scene.
TEST_F(EngineTest, CameraFieldsComeFromTheScene) {
    writeScenes({R"({"name": "cam", "objects": [{"name": "Cam", "components": [{"type": "Camera",
        "fieldOfView": 40, "fitAspect": 0.75, "nearClip": 0.5, "farClip": 250}]}]})"});
    ASSERT_TRUE(world.loadSceneNow(0));
    const auto* camera = world.find("Cam")->getComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
    EXPECT_FLOAT_EQ(camera->fitAspect, 0.75f);
    EXPECT_FLOAT_EQ(camera->nearClip, 0.5f);
    EXPECT_FLOAT_EQ(camera->farClip, 250);
}

TEST_F(EngineTest, SceneLoadIsDeferredAndKeepsOnlyKeptObjects) {
    writeScenes({kScene0, kScene1});
    ASSERT_TRUE(world.loadSceneNow(0));
    world.dontDestroyOnLoad(*world.find("Keeper"));
    // A Ref turns false once its object is destroyed, so it can be tested after the load, when a
    // plain pointer would dangle.
    engine::Ref<engine::GameObject> parent(world.find("Parent"));
    world.loadScene(1);
    EXPECT_TRUE(parent) << "the load waits for the end of the frame";
    EXPECT_EQ(world.activeBuildIndex(), 0);
    world.frame(0.016f);
    EXPECT_FALSE(parent);
    // "Keeper" was marked to be kept and outlives the change of scene, while "Parent" from the
    // same file is gone.
    EXPECT_NE(world.find("Keeper"), nullptr);
    EXPECT_NE(world.find("Fresh"), nullptr);
    EXPECT_EQ(world.activeBuildIndex(), 1);
    EXPECT_EQ(world.activeSceneName(), "one");
}

TEST_F(EngineTest, LastSceneRequestOfAFrameWins) {
    // Scenes 0 and 2 have the same text and so the same name; the build index is what tells them
    // apart.
    writeScenes({kScene0, kScene1, kScene0});
    ASSERT_TRUE(world.loadSceneNow(0));
    world.loadScene(1);
    world.loadScene(2);
    world.frame(0.016f);
    EXPECT_EQ(world.activeBuildIndex(), 2);
}

TEST_F(EngineTest, BadScenesAreRefusedWithALogLine) {
    auto capture = std::make_shared<platform::CaptureLogSink>();
    platform::Services::log().addSink(capture);
    // Scene 0 cannot be parsed at all. Scene 1 is well formed but holds an unknown component type,
    // a text where speed needs a number, and a field that Holder does not have. Index 7 lies
    // outside the list of two.
    writeScenes({"not json", R"({"name": "x", "objects": [{"name": "A", "components": [{"type": "Nope"},
        {"type": "Holder", "speed": "fast", "unknown": 1}]}]})"});
    EXPECT_FALSE(world.loadSceneNow(0));
    EXPECT_FALSE(world.loadSceneNow(7));
    EXPECT_TRUE(world.loadSceneNow(1));
    EXPECT_NE(world.find("A"), nullptr) << "a bad component or field skips that entry, not the scene";
    EXPECT_TRUE(capture->contains("unknown component type 'Nope'"));
    EXPECT_TRUE(capture->contains("Holder.speed has a value of the wrong shape"));
    EXPECT_TRUE(capture->contains("Holder has no field 'unknown'"));
    EXPECT_TRUE(capture->contains("no scene with build index 7"));
}

// A file that fails the check changes nothing: the current scene stays, the
// load is false and one error line says why. A member of the wrong type
// used to throw out of the loader, a deep file to overflow the stack in the
// copy of its data, and a file without "objects" unloaded the scene and
// reported success.
TEST_F(EngineTest, ABadSceneFileIsRefusedWholeAndTheCurrentSceneStays) {
    struct Case {
        const char* name;
        std::string file;
        const char* error;  // part of the one error line
    };
    // The expected texts give the path to the fault, with positions counted from 0, so "B", the
    // second entry, is objects[1]. The layer 4294967296 is 2^32, which would become 0 if it were
    // cut down to 32 bits instead of refused.
    const Case cases[] = {
        {"name a number", R"({"objects": [{"name": 5}]})", "objects[0].name is not a string"},
        {"tag a number", R"({"objects": [{"name": "A", "tag": 1}]})", "objects[0].tag is not a string"},
        {"layer a text", R"({"objects": [{"layer": "2"}]})", "objects[0].layer is not an int"},
        {"layer past int", R"({"objects": [{"layer": 4294967296}]})", "objects[0].layer is not an int"},
        {"active a number", R"({"objects": [{"active": 1}]})", "objects[0].active is not a boolean"},
        {"type a number", R"({"objects": [{"components": [{"type": 3}]}]})", "objects[0].components[0].type is not a string"},
        {"component not an object", R"({"objects": [{"components": [7]}]})", "objects[0].components[0] is not an object"},
        {"components not an array", R"({"objects": [{"components": {}}]})", "objects[0].components is not an array"},
        {"position two numbers", R"({"objects": [{"position": [1, 2]}]})", "objects[0].position is not three numbers"},
        {"position four numbers", R"({"objects": [{"position": [1, 2, 3, 4]}]})", "objects[0].position is not three numbers"},
        {"scale four numbers", R"({"objects": [{"scale": [1, 1, 1, 1]}]})", "objects[0].scale is not three numbers"},
        {"deep child", R"({"objects": [{"children": [{"children": [{"euler": "up"}]}]}]})",
         "objects[0].children[0].children[0].euler is not three numbers"},
        {"object not an object", R"({"objects": [{"name": "A"}, "B"]})", "objects[1] is not an object"},
        {"scene name a number", R"({"name": [], "objects": []})", "name is not a string"},
        {"no objects array", R"({"name": "x"})", "the scene has no \"objects\" array"},
        {"not an object", "[1]", "not a JSON object"},
        {"not JSON", "{\"objects\": [", "not JSON"},
        {"nested too deep", R"({"objects": [], "solution": )" + testsupport::nestedArrays(100000) + "}",
         "nested deeper than 256 levels"},
        {"missing file", "", "cannot read the file"},
    };
    auto capture = std::make_shared<platform::CaptureLogSink>();
    platform::Services::log().addSink(capture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same folder with a valid scene at index 0 and the bad one at
        // index 1.
        writeScenes({kScene1, c.file});
        // The file is removed after the build order was set, so the index stays valid and the load
        // fails at reading the file.
        if (std::string(c.name) == "missing file") std::filesystem::remove(dir / "scene1.json");
        ASSERT_TRUE(world.loadSceneNow(0));
        engine::Ref<engine::GameObject> fresh(world.find("Fresh"));
        // Drops whatever the good load logged, so that the count of one line below belongs to the
        // refused load alone.
        capture->clear();

        EXPECT_FALSE(world.loadSceneNow(1));
        EXPECT_TRUE(fresh) << "the current scene stays";
        EXPECT_EQ(world.activeBuildIndex(), 0);
        EXPECT_EQ(world.activeSceneName(), "one");
        const auto lines = capture->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].channel, platform::LogChannel::Error);
        EXPECT_NE(lines[0].text.find("refused: "), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(c.error), std::string::npos) << lines[0].text;
    }
}

// Twelve objects with a number for a name give twelve problems. The first ten are listed, the last
// of them as objects[9], and an eleventh entry counts the remaining 12 - 10 = 2. No fixture is
// used, since the check works on text and needs no world.
TEST(SceneCheck, ReportsEveryProblemUpToTenThenACount) {
    std::string objects;
    for (int i = 0; i < 12; ++i) objects += std::string(i ? "," : "") + R"({"name": 1})";
    const engine::SceneCheck check = engine::checkScene(R"({"objects": [)" + objects + "]}");
    EXPECT_FALSE(check.ok);
    ASSERT_EQ(check.errors.size(), 11u);
    EXPECT_EQ(check.errors[9], "objects[9].name is not a string");
    EXPECT_EQ(check.errors[10], "and 2 more");

    engine::SceneJson document;
    // With a second argument, a successful check also hands back the parsed document.
    EXPECT_TRUE(engine::checkScene(kScene0, &document).ok);
    EXPECT_EQ(document["name"], "zero");
}

TEST_F(EngineTest, ObserversSeeSceneLoadsActivityClicksAndSounds) {
    struct Seen : engine::WorldObserver {
        std::vector<std::string> events;
        void onSceneLoaded(int index, const std::string& name) override {
            events.push_back("scene " + std::to_string(index) + " " + name);
        }
        void onActiveChanged(engine::GameObject& o, bool active) override {
            events.push_back(o.name() + (active ? " on" : " off"));
        }
        void onButtonClicked(const std::string& name) override { events.push_back("click " + name); }
        void onSoundPlayed(const std::string& clip, engine::GameObject&) override { events.push_back("sound " + clip); }
    } seen;
    world.addObserver(&seen);
    writeScenes({kScene0});
    world.loadSceneNow(0);
    // "Label" is inactive after the load, so find needs true to return it; without that the result
    // would be null.
    world.find("Label", true)->setActive(true);
    world.clickButton("Button");
    world.find("Late")->addComponent<engine::AudioSource>().playOneShot("fail");
    // The whole list is compared, so the load must report itself once and give no separate event
    // for "Label" being built inactive.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"scene 0 zero", "Label on", "click Button", "sound fail"}));
    // The observer is a local of this test, while the world belongs to the fixture and is
    // destroyed later; left registered, it would be a dangling pointer by then.
    world.removeObserver(&seen);
}
