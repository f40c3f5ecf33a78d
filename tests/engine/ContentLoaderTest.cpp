/*
 * Writes a small tree of JSON scenes and one template into a temporary directory, has the engine
 * load it, and compares the resulting objects, references and log lines with what the files say.
 * The fixture's constructor writes the files, ContentRoot gives their location, and BeforeStart
 * registers the component types under the names the JSON uses. Sample is filled through
 * VisitFields, while Recorder serves as the target for typed references and handler calls. The
 * tests cover a sound scene, one full of mistakes, and a scene change with a persistent object.
 */
#include "Recorder.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

// A component with one field of each kind the loader reads.
struct Sample : Component {
    // The defaults differ from the values in the scene files, so a test can tell a loaded field
    // from a refused one: a bad count leaves 7, a bad speed leaves 1.5.
    int count = 7;
    float speed = 1.5f;
    bool on = false;
    std::string title = "default";
    Vec3 offset{};
    ObjectRef other;
    Ref<Recorder> recorder;
    std::vector<ObjectRef> list;
    TemplateRef spawn;
    HandlerBinding action;
    // The strings are the JSON keys. A key not visited here, such as "bogus" in Broken.json, is
    // logged as an unknown field, so a new member needs its own line before a scene can set it.
    void VisitFields(FieldVisitor& v) override {
        v.Field("count", count);
        v.Field("speed", speed);
        v.Field("on", on);
        v.Field("title", title);
        v.Field("offset", offset);
        v.Field("other", other);
        v.Field("recorder", recorder);
        v.Field("list", list);
        v.Field("spawn", spawn);
        v.Field("action", action);
    }
};

class Content : public WorldFixture {
protected:
    Content() {
        // Process id and test name together keep test processes that run side by side out of each
        // other's directories, which matters because the destructor deletes the whole tree.
        root =
            std::filesystem::temp_directory_path() / ("kovra-content-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteFile(root / "templates/pair.json", R"({"objects": [
          {"id": "top", "name": "Pair", "position": [1, 0, 0], "components": [
            {"type": "Sample", "count": 2, "other": "bottom", "list": ["top", "bottom"]}],
           "children": [{"id": "bottom", "name": "Bottom", "components": [{"type": "Recorder", "label": "inner"}]}]}
        ]})");
        WriteFile(root / "scenes/Main.json", R"({"objects": [
          {"id": "keeper", "name": "Keeper", "components": [{"type": "Recorder", "label": "keeper"}]},
          {"id": "main", "name": "Main", "components": [
            {"type": "Sample", "count": 3, "speed": 2.5, "on": true, "title": "hello", "offset": [1, 2, 3],
             "other": "keeper", "recorder": "keeper", "list": ["keeper", "main"], "spawn": "templates/pair.json",
             "action": {"target": "keeper", "handler": "Poke"}}]},
          {"template": "templates/pair.json", "id": "placed", "name": "Placed", "position": [0, 5, 0],
           "overrides": [{"type": "Sample", "title": "overridden", "other": "keeper"}]}
        ]})");
        WriteFile(root / "scenes/Broken.json", R"({"objects": [
          {"id": "a", "name": "A", "components": [
            {"type": "NoSuchType"},
            {"type": "Sample", "count": "many", "bogus": 1, "other": "nobody", "spawn": "templates/missing.json",
             "action": {"target": "a", "handler": "NoHandler"}}]},
          {"name": "B", "layer": 40, "components": [{"type": "Sample", "speed": 4}]},
          {"name": "C", "layer": 4294967296},
          {"name": "D\u001b[2J", "layer": 3, "tag": 7},
          {"name": "E", "position": [1e39, 0, 0], "scale": -1e39,
           "components": [{"type": "Sample", "speed": 1e39, "offset": [0, 1e300, 0]}]}
        ]})");
        WriteFile(root / "scenes/Other.json", R"({"objects": [{"name": "Fresh"}]})");
        WriteFile(root / "scenes/NotJson.json", "{ this is not json");
    }
    ~Content() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the test program.
        std::filesystem::remove_all(root, ec);
    }
    std::string ContentRoot() const override { return root.string(); }
    void BeforeStart() override {
        RegisterComponent<Recorder>("Recorder");
        RegisterComponent<Sample>("Sample");
    }
    std::filesystem::path root;
};

TEST_F(Content, SceneFieldsReferencesAndTemplateInstancesLoad) {
    ASSERT_TRUE(engine->LoadSceneNow("Main"));
    // The streamed front() is evaluated only when the expectation fails, so it does not run on an
    // empty list.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
    Object* main = FindObject("Main");
    Object* keeper = FindObject("Keeper");
    ASSERT_TRUE(main && keeper);
    auto* s = main->GetComponent<Sample>();
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->on);
    EXPECT_EQ(s->title, "hello");
    EXPECT_EQ(s->offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(s->other.Get(), keeper);
    // The JSON names an object id, and the typed reference resolves to the Recorder on that
    // object.
    EXPECT_EQ(s->recorder.Get(), keeper->GetComponent<Recorder>());
    ASSERT_EQ(s->list.size(), 2u);
    EXPECT_EQ(s->list[1].Get(), main);
    // Drops what was recorded up to here, so the exact comparison below holds just the handler
    // call.
    Calls().clear();
    EXPECT_TRUE(InvokeHandler(s->action));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"keeper.poke"}));

    // The placed template instance: its own references point into the instance, overrides apply.
    Object* placed = FindObject("Placed");
    ASSERT_TRUE(placed);
    auto* ps = placed->GetComponent<Sample>();
    // The override entry names only title and other, so count keeps the template's 2.
    EXPECT_EQ(ps->count, 2);
    EXPECT_EQ(ps->title, "overridden");
    // An override's id is looked up in the scene. Without the override this would be the
    // instance's own Bottom.
    EXPECT_EQ(ps->other.Get(), keeper);
    // "top" still means the instance's root, although the scene gives that object the id "placed".
    EXPECT_EQ(ps->list[0].Get(), placed);
    EXPECT_EQ(ps->list[1].Get(), placed->Child(0));
    // The scene's position replaces the template root's (1, 0, 0); adding the two would give (1,
    // 5, 0).
    EXPECT_EQ(placed->Position(), (Vec3{0, 5, 0}));

    // Two instances of one template are independent copies.
    Object* a = Instantiate(s->spawn);
    // Passing false keeps the template's local values under the new parent, hence the local
    // position (1, 0, 0) checked below.
    Object* b = Instantiate(s->spawn, main, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Sample>()->other.Get(), a->Child(0));
    EXPECT_EQ(b->GetComponent<Sample>()->other.Get(), b->Child(0));
    EXPECT_EQ(b->Parent(), main);
    EXPECT_EQ(b->LocalPosition(), (Vec3{1, 0, 0}));
    // The template's root can be read without instantiating it.
    ASSERT_TRUE(s->spawn.GetComponent<Sample>());
    EXPECT_EQ(s->spawn.GetComponent<Sample>()->count, 2);
}

TEST_F(Content, ErrorsNameFileObjectAndFieldAndLoadingGoesOn) {
    // Bad fields and unknown types do not fail the load: it returns true, and the mistakes show up
    // in the log.
    ASSERT_TRUE(engine->LoadSceneNow("Broken"));
    std::vector<std::string> expected = {
        "scenes/Broken.json: object \"A\": unknown component type \"NoSuchType\"",
        "scenes/Broken.json: object \"A\": component Sample: field count: expected an integer",
        "scenes/Broken.json: object \"A\": component Sample: unknown field \"bogus\"",
        "scenes/Broken.json: object \"A\": field other: no object with id \"nobody\"",
        "scenes/Broken.json: object \"A\": field spawn: missing asset \"templates/missing.json\"",
        "scenes/Broken.json: object \"A\": field action: object \"A\" offers no handler \"NoHandler\"",
        "scenes/Broken.json: object \"B\": layer: expected an integer from 0 to 31",
        // Read at full width: 2^32 is refused, not narrowed to layer 0.
        "scenes/Broken.json: object \"C\": layer: expected an integer from 0 to 31",
        // Names from the file reach the log quoted, a terminal escape as text.
        "scenes/Broken.json: object \"D\\x1b[2J\": tag: expected a text",
        // Numbers past the float range would arrive as infinities: refused, defaults kept.
        "scenes/Broken.json: object \"E\": position: expected numbers within the float range",
        "scenes/Broken.json: object \"E\": scale: expected a number within the float range",
        "scenes/Broken.json: object \"E\": component Sample: field speed: expected a number within the float range",
        "scenes/Broken.json: object \"E\": component Sample: field offset: expected numbers within the float range",
    };
    for (const std::string& e : expected) EXPECT_TRUE(LogContains(e)) << "missing: " << e;
    Object* a = FindObject("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetComponent<Sample>()->count, 7);  // default kept
    // B's bad layer does not stop its components from loading.
    EXPECT_EQ(FindObject("B")->GetComponent<Sample>()->speed, 4.0f);
    Object* e = FindObject("E");
    ASSERT_TRUE(e);
    // One number out of range refuses the whole vector, so E stays at the default position instead
    // of taking the two good zeros alone.
    EXPECT_EQ(e->LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(e->LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(e->GetComponent<Sample>()->speed, 1.5f);

    // A file that cannot be parsed at all does fail the load, unlike the faulty fields above.
    EXPECT_FALSE(engine->LoadSceneNow("NotJson"));
    EXPECT_TRUE(LogContains("scenes/NotJson.json: not a JSON object"));
    EXPECT_FALSE(engine->LoadSceneNow("Nowhere"));
    EXPECT_TRUE(FindObject("A"));  // the current scene stays
}

TEST_F(Content, PersistentObjectsSurviveASceneLoadAndTheOthersGo) {
    ASSERT_TRUE(engine->LoadSceneNow("Main"));
    Object* keeper = FindObject("Keeper");
    keeper->MarkPersistent();
    // Handles rather than pointers, because Main is gone after the load and a raw pointer to it
    // could not be tested.
    ObjectRef keeperRef = keeper, mainRef = FindObject("Main");
    Step();
    Scenes::Load("Other");
    EXPECT_TRUE(mainRef.Get());  // the load happens at the end of the frame
    Step();
    EXPECT_EQ(Scenes::ActiveName(), "Other");
    EXPECT_TRUE(keeperRef.Get());
    EXPECT_FALSE(mainRef.Get());
    EXPECT_TRUE(FindObject("Fresh"));
}

}  // namespace
}  // namespace kovra::test
