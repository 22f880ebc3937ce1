#include "engine/ui/widgets.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/type_registry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Receives the widgets' bindings and writes what it was called with.
class CoreTestUiTarget : public engine::Component {
public:
    std::vector<std::string> calls;
    void Down() { calls.push_back("down"); }
    void Up() { calls.push_back("up"); }
    void Click() { calls.push_back("click"); }
    void Changed(float v) { calls.push_back("changed " + std::to_string(v)); }
};
// The JSON below refers to this type and its four handlers by these names, so a rename has to be
// made in both places.
HUNT_COMPONENT(CoreTestUiTarget, HUNT_HANDLER(Down), HUNT_HANDLER(Up), HUNT_HANDLER(Click), HUNT_HANDLER(Changed));

// A button in the middle of the canvas and a slider, both bound to a target from scene data.
struct UiScene {
    engine::Engine e;
    // These three point at components of the scene that e runs, so they are good only while e
    // keeps that scene.
    CoreTestUiTarget* target = nullptr;
    engine::Button* button = nullptr;
    engine::Slider* slider = nullptr;

    explicit UiScene(bool whole = false) {
        const std::string text = R"({"objects": [
            {"id": "t", "components": [{"type": "CoreTestUiTarget"}]},
            {"id": "b", "components": [{"type": "Button", "fields": {"size": [200, 80],
                "on_pointer_down": [{"target": "t", "component": "CoreTestUiTarget", "handler": "Down"}],
                "on_pointer_up": [{"target": "t", "component": "CoreTestUiTarget", "handler": "Up"}],
                "on_click": [{"target": "t", "component": "CoreTestUiTarget", "handler": "Click"}]}}]},
            {"id": "s", "components": [{"type": "Slider", "fields": {"min_value": 0, "max_value": 10, "value": 4,
                "offset": [0, -200], "whole_numbers": )" +
                                 std::string(whole ? "true" : "false") + R"(,
                "on_value_changed": [{"target": "t", "component": "CoreTestUiTarget", "handler": "Changed"}]}}]}
        ]})";
        engine::SceneLoader::Result r = e.loader().load_text(text, "Ui", "ui.json");
        EXPECT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
        target = e.scene().find("t")->get_component<CoreTestUiTarget>();
        button = e.scene().find("b")->get_component<engine::Button>();
        slider = e.scene().find("s")->get_component<engine::Slider>();
    }
};

using Calls = std::vector<std::string>;

TEST(Button, ClickCallsItsBindingOnlyWhenThePointerComesUpOverIt) {
    UiScene ui;
    engine::UiInput input;
    // The button is 200 by 80 about this point, so it reaches 100 units sideways and 40 up or
    // down: (90, 30) is inside it, (0, 100) is not.
    const glm::vec2 centre = engine::Canvas::reference_size() * 0.5f;
    EXPECT_TRUE(input.pointer_down(ui.e.scene(), 0, centre));
    input.pointer_up(ui.e.scene(), 0, centre + glm::vec2(90, 30));  // still inside
    EXPECT_EQ(ui.target->calls, (Calls{"down", "up", "click"}));

    ui.target->calls.clear();
    EXPECT_TRUE(input.pointer_down(ui.e.scene(), 1, centre));
    EXPECT_TRUE(ui.button->pressed());
    input.pointer_up(ui.e.scene(), 1, centre + glm::vec2(0, 100));  // dragged off
    EXPECT_EQ(ui.target->calls, (Calls{"down", "up"}));
    EXPECT_FALSE(ui.button->pressed());

    ui.target->calls.clear();
    EXPECT_FALSE(input.pointer_down(ui.e.scene(), 2, {10, 10}));  // nothing there
    // The pointer comes up over the button but was not pressed there, so neither up nor click is
    // called.
    input.pointer_up(ui.e.scene(), 2, centre);
    EXPECT_TRUE(ui.target->calls.empty());
}

TEST(Slider, SetValueClampsRoundsAndReportsOnlyChanges) {
    // In the first row 12 is clamped to 10 and reported, the second 12 changes nothing, and -3
    // becomes 0. In the last row 2.6 and 3.2 both round to 3, so five sets give four reports.
    const struct {
        bool whole;
        std::vector<float> sets;
        float final_value;
        Calls calls;
    } cases[] = {
        {false, {12, 12, -3, 2.5f, 2.5f}, 2.5f, {"changed 10.000000", "changed 0.000000", "changed 2.500000"}},
        {false, {4}, 4, {}},  // the value it has already
        {true,
         {2.4f, 2.6f, 3.2f, 11.7f, -0.4f},
         0,
         {"changed 2.000000", "changed 3.000000", "changed 10.000000", "changed 0.000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole ? "whole numbers" : "any value");
        UiScene ui(c.whole);
        // The expected reports are worked out from a start at 4.
        ASSERT_EQ(ui.slider->value, 4.0f);
        for (float v : c.sets) ui.slider->set_value(v);
        EXPECT_EQ(ui.slider->value, c.final_value);
        EXPECT_EQ(ui.target->calls, c.calls);
    }
}

// A lone number takes a way round the formatter; what it writes must be what fmt writes.
TEST(Text, ShowWritesWhatTheFormatterWrites) {
    engine::Text t;
    const std::string long_words(70, 'w');
    const struct {
        std::string expected;
        std::string got;
    } cases[] = {
        {"0", (t.show("{}", 0), t.text)},
        {"-2147483648", (t.show("{}", std::numeric_limits<int>::min()), t.text)},
        {"18446744073709551615", (t.show("{}", std::numeric_limits<unsigned long long>::max()), t.text)},
        {"120 $", (t.show("{} $", 120), t.text)},
        {"Kills: 3 of the herd", (t.show("Kills: {} of the herd", 3), t.text)},
        {"07", (t.show("{:02}", 7), t.text)},    // a width and fill: the formatter's
        {"{3}", (t.show("{{{}}}", 3), t.text)},  // escaped braces: the formatter's
        {"3 / 9", (t.show("{} / {}", 3, 9), t.text)},
        {"x", (t.show("{}", 'x'), t.text)},
        {"true", (t.show("{}", true), t.text)},
        {std::string(63, 'w'), (t.show("{}", long_words), t.text)},
        {"5" + std::string(62, 'w'),
         (t.show("{}wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", 5), t.text)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace

// A slot remembers where its axis is; it must still read and feed the axis of the name it
// is given after that name changes, the list is cleared, or the axis is held.
TEST(AxisSlot, FollowsTheNameItIsGivenAcrossRenamesClearsAndHolds) {
    using engine::VirtualAxes;
    VirtualAxes::clear();
    engine::AxisSlot feeder, reader;
    EXPECT_EQ(reader.get("Look X"), 0.0f);  // nothing fed yet: 0, and nothing added
    feeder.feed("Look X", 2);
    VirtualAxes::feed("Look Y", 3);
    EXPECT_EQ(reader.get("Look X"), 2.0f);
    EXPECT_EQ(reader.get("Look Y"), 3.0f);  // the same slot given another name
    feeder.feed("Look Y", 5);
    EXPECT_EQ(VirtualAxes::get("Look Y"), 5.0f);
    EXPECT_EQ(VirtualAxes::get("Look X"), 2.0f);
    VirtualAxes::hold("Look Y", 7);
    EXPECT_EQ(reader.get("Look Y"), 7.0f);
    VirtualAxes::release("Look Y");
    EXPECT_EQ(reader.get("Look Y"), 5.0f);

    VirtualAxes::clear();
    EXPECT_EQ(reader.get("Look Y"), 0.0f);
    VirtualAxes::feed("Other", 1);  // takes the place the slots remembered
    feeder.feed("Look Y", 4);
    EXPECT_EQ(VirtualAxes::get("Other"), 1.0f);
    EXPECT_EQ(reader.get("Look Y"), 4.0f);
    VirtualAxes::clear();
}
