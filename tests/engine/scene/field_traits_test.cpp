/*
 * Feeds JSON numbers to the field readers and checks that a value the field's type cannot hold is
 * refused with an error, never wrapped, cut short or turned into infinity. The first tests call
 * the readers directly, through a context that knows no objects; the last goes through a whole
 * scene load, where a button binding carries an argument for an int handler. After a refusal the
 * integer fields and the vector must still hold what they held before.
 */
#include "engine/scene/field_traits.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/type_registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The readers need a context, but a number refers to no object, so a lookup here would itself be
// an error.
struct NoObjects : engine::FieldContext {
    engine::SceneObject& object(const std::string& id) override { throw engine::FieldError("no object '" + id + "'"); }
};

// Reads `text` into an integer field of type T; the message when it is refused.
template <typename T>
std::string read_integer(const char* text, T& out) {
    NoObjects ctx;
    try {
        // Only FieldError becomes a message. Text that is not valid JSON throws a different type
        // from parse and fails the test.
        engine::FieldTraits<T>::read(nlohmann::json::parse(text), out, ctx);
    } catch (const engine::FieldError& e) {
        return e.what();
    }
    return {};
}

TEST(FieldTraits, IntegerFieldsTakeEveryValueTheirTypeHoldsAndRefuseTheRest) {
    struct Case {
        const char* text;
        long long want;  // the value read; ignored when refused
        bool refused;
    };
    // A number written with a fraction part is taken when it is whole, as 3.0 is.
    // 18446744073709551615 is 2^64 - 1, which parses as unsigned and would turn into -1 if simply
    // cast to a signed type.
    const Case int_cases[] = {
        {"2147483647", INT_MAX, false},
        {"-2147483648", INT_MIN, false},
        {"3.0", 3, false},
        {"-0.0", 0, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"2147483648.0", 0, true},
        {"1e300", 0, true},
        {"-1e300", 0, true},
        {"18446744073709551615", 0, true},
        {"3.5", 0, true},
        {"\"3\"", 0, true},
    };
    for (const Case& c : int_cases) {
        SCOPED_TRACE(c.text);
        // A value no case expects, so a reader that writes before it refuses is noticed.
        int v = -7;
        const std::string error = read_integer(c.text, v);
        EXPECT_EQ(!error.empty(), c.refused) << error;
        EXPECT_EQ(v, c.refused ? -7 : c.want);
    }
    // Cast without a check, 256 would become 0 and -1 would become 255.
    const Case byte_cases[] = {{"255", 255, false}, {"256", 0, true}, {"-1", 0, true}, {"-1.0", 0, true}};
    for (const Case& c : byte_cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t v = 9;
        EXPECT_EQ(!read_integer(c.text, v).empty(), c.refused);
        EXPECT_EQ(v, c.refused ? 9 : c.want);
    }
    // 2^63 needs care in its floating form: LLONG_MAX converted to double rounds up to exactly
    // 2^63, so a plain "not greater than" test would let 9223372036854775808.0 through. The lower
    // bound, -2^63, is exact as a double and is taken.
    const Case wide_cases[] = {{"9223372036854775807", LLONG_MAX, false},
                               {"-9223372036854775808.0", LLONG_MIN, false},
                               {"9223372036854775808", 0, true},
                               {"9223372036854775808.0", 0, true}};
    for (const Case& c : wide_cases) {
        SCOPED_TRACE(c.text);
        long long v = 9;
        EXPECT_EQ(!read_integer(c.text, v).empty(), c.refused);
        EXPECT_EQ(v, c.refused ? 9 : c.want);
    }
    int v = 0;
    EXPECT_NE(read_integer("1e300", v).find("expected integer in range, found 1e+300"), std::string::npos);
}

TEST(FieldTraits, FloatFieldsRefuseNumbersBeyondAFloatRatherThanBecomeInfinite) {
    NoObjects ctx;
    struct Case {
        const char* text;
        bool refused;
    };
    // The greatest float is about 3.403e38, so 3.4e38 fits and 3.5e38 does not. 1e-300 is too
    // small for a float but not out of range: it is taken, and the result stays finite.
    const Case cases[] = {{"3.4e38", false}, {"-3.4e38", false}, {"1e-300", false},
                          {"3.5e38", true},  {"-1e300", true},   {"18446744073709551615", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float v = 7;
        bool refused = false;
        try {
            engine::FieldTraits<float>::read(nlohmann::json::parse(c.text), v, ctx);
        } catch (const engine::FieldError& e) {
            refused = true;
            EXPECT_NE(std::string(e.what()).find("expected number in range"), std::string::npos) << e.what();
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_TRUE(std::isfinite(v));
    }
    glm::vec3 p(1);
    // The first entry is valid and the second is not; the vector must stay (1, 1, 1), not end up
    // half written.
    EXPECT_THROW(engine::FieldTraits<glm::vec3>::read(nlohmann::json::parse("[0, 1e300, 0]"), p, ctx),
                 engine::FieldError);
    EXPECT_EQ(p, glm::vec3(1));
    double d = 0;
    // The same number fits a double, so the limit belongs to the field's type and not to the JSON
    // number.
    engine::FieldTraits<double>::read(nlohmann::json::parse("1e300"), d, ctx);
    EXPECT_EQ(d, 1e300);
}

class CoreTestCounter : public engine::Component {
public:
    int total = 0;
    void Take(int n) { total += n; }
};
// Makes Take known by name, so that a binding in a scene can call it.
HUNT_COMPONENT(CoreTestCounter, HUNT_HANDLER(Take));

TEST(FieldTraits, ABindingArgumentAnIntHandlerCannotTakeIsRefused) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    // `arg` is inserted as bare JSON, so it arrives as a number and not as a string.
    auto scene_with_arg = [&](const std::string& arg) {
        return e.loader().load_text(R"({"objects": [{"id": "t", "components": [{"type": "CoreTestCounter"}]},
            {"id": "b", "components": [{"type": "Button", "fields": {"on_click": [
                {"target": "t", "component": "CoreTestCounter", "handler": "Take", "arg": )" +
                                        arg + "}]}}]}]}",
                                    "T", "arg.json");
    };
    // The greatest int is accepted, which shows that the scene itself is valid and that the
    // refusals below are due to the number.
    EXPECT_NE(scene_with_arg("2147483647").scene, nullptr);
    for (const char* arg : {"10000000000", "-2147483649", "18446744073709551615"}) {
        SCOPED_TRACE(arg);
        engine::SceneLoader::Result r = scene_with_arg(arg);
        // The refusal comes at load, not when the button is clicked.
        EXPECT_EQ(r.scene, nullptr);
        EXPECT_NE(r.error.find("'on_click'"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("integer in range"), std::string::npos) << r.error;
    }
}

}  // namespace
