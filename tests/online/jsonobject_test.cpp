/*
 * Tests JsonObject, a JSON document read and edited through path strings such as
 * "symbols[0].parts[0].means", whose texts follow JavaScript's conversions: arrays join with
 * commas, objects print as [object Object], numbers take their JavaScript form. Parse refuses
 * malformed text, a bare null, trailing text, very deep nesting and objects over 5,000 members,
 * and a failed parse leaves an empty document. Copies of a JsonObject share one document, while
 * GetObject("") gives one detached from it.
 */
#include "online/jsonobject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wf {
namespace {

using Keys = std::vector<std::string>;

TEST(JsonObject, ReadsADocumentAsTheScriptEngineWould) {
    JsonObject json;
    ASSERT_TRUE(json.Parse(R"({"a":[1,2],"b":{"c":"x"}})"));
    EXPECT_EQ(json.Count("a"), 2);
    EXPECT_EQ(json.Count(), 2);
    EXPECT_EQ(json.GetText("b.c"), "x");
    EXPECT_EQ(json.GetText("a[1]"), "2");
    EXPECT_EQ(json.GetText("a"), "1,2");
    // Passing true gives the JSON text of the value instead of its JavaScript string form.
    EXPECT_EQ(json.GetText("a", true), "[1,2]");
    EXPECT_EQ(json.GetText("b"), "[object Object]");
    EXPECT_EQ(json.GetJson("b"), R"({"c":"x"})");
    EXPECT_EQ(json.TypeOf("a"), JsonObject::Array);
    EXPECT_EQ(json.TypeOf("b"), JsonObject::Object);
    EXPECT_EQ(json.TypeOf("z"), JsonObject::Null);
    // A missing member reads as Null, but reading a member of that missing value is an error and
    // gives Other.
    EXPECT_EQ(json.TypeOf("z.y"), JsonObject::Other);  // reading through undefined fails
    EXPECT_EQ(json.TypeOf("b.c"), JsonObject::String);
    EXPECT_EQ(json.TypeOf("a[0]"), JsonObject::Number);
    EXPECT_EQ(json.TypeOf(), JsonObject::Object);
    Keys keys;
    EXPECT_EQ(json.Keys(keys), 2);
    EXPECT_EQ(keys, (Keys{"a", "b"}));
    EXPECT_EQ(json.Keys(keys, "a"), 2);
    EXPECT_EQ(keys, (Keys{"0", "1"}));
    EXPECT_TRUE(json.Has("b"));
    EXPECT_FALSE(json.Has("z"));
    EXPECT_EQ(json.GetText("a.length"), "2");

    for (const char* bad : {"", "null", "{a:1}", "alert(1)", "[1,", "{\"a\":1} x"}) {
        JsonObject other;
        EXPECT_FALSE(other.Parse(bad)) << bad;
        // After a failed parse the document is Null and every read gives empty text.
        EXPECT_EQ(other.TypeOf(), JsonObject::Null) << bad;
        EXPECT_EQ(other.GetText("a"), "") << bad;
    }
    JsonObject deep;
    // 100,000 nested arrays are refused rather than followed level by level.
    EXPECT_FALSE(deep.Parse(std::string(100000, '[') + std::string(100000, ']')));
    // Objects up to 5,000 members are read; a larger one is refused, not built slowly. Colons
    // inside strings and arrays of any length do not count.
    const auto object = [](int members) {
        std::string text = "{";
        for (int i = 0; i < members; ++i) {
            text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"a:b\"";
        }
        return text + "}";
    };
    JsonObject wide;
    EXPECT_TRUE(wide.Parse(object(5000)));
    EXPECT_EQ(wide.Count(), 5000);
    EXPECT_FALSE(wide.Parse(object(5001)));
    std::string items = "[0";
    for (int i = 1; i < 30000; ++i) items += "," + std::to_string(i);
    // The member limit applies only to objects: 5,001 members are refused while a 30,000-item
    // array is read whole.
    EXPECT_TRUE(wide.Parse(items + "]"));
    EXPECT_EQ(wide.Count(), 30000);
}

TEST(JsonObject, TextsOfValuesAndPaths) {
    JsonObject json;
    ASSERT_TRUE(json.Parse(R"({"symbols":[{"parts":[{"part":"n.","means":["甲","乙"]}]}],
        "n":[1e21,0.1,1.0,123456789012,-0.000001,1e-7,9007199254740993,-0.0,5e-324],
        "mixed":[[1,[2]],null,"x",true,{}],"t":true,"s":"\u4f60\ud83d\ude00\n\u0001",
        "2":"two","1":"one","key with space":7})"));
    EXPECT_EQ(json.GetText("symbols[0].parts[0].part"), "n.");
    EXPECT_EQ(json.GetText("symbols[0].parts[0].means"), "甲,乙");
    JsonObject parts = json.GetObject("symbols[0].parts");
    EXPECT_EQ(parts.TypeOf(), JsonObject::Array);
    EXPECT_EQ(parts.GetText("[0].means[1]"), "乙");
    EXPECT_EQ(parts.TypeOf("[0]"), JsonObject::Object);
    EXPECT_EQ(parts.GetItemObject(0).GetText("part"), "n.");
    EXPECT_EQ(json.GetItem(1, "symbols[0].parts[0].means"), "乙");
    EXPECT_EQ(json.GetItem(0, "symbols", true), R"({"parts":[{"part":"n.","means":["甲","乙"]}]})");

    const char* numbers[] = {
        "1e+21", "0.1",   "1", "123456789012", "-0.000001", "1e-7", "9007199254740992",
        "0",     "5e-324"};
    for (int i = 0; i < 9; ++i) {
        // 1e21 becomes 1e+21, 1.0 becomes 1, 9007199254740993 rounds to the nearest double ...992,
        // and -0.0 prints as 0.
        EXPECT_EQ(json.GetText("n[" + std::to_string(i) + "]"), numbers[i]) << i;
    }
    // Nested arrays flatten with commas, null gives an empty item and {} prints as [object
    // Object].
    EXPECT_EQ(json.GetText("mixed"), "1,2,,x,true,[object Object]");
    EXPECT_EQ(json.GetText("t"), "true");
    EXPECT_EQ(json.GetText("s"), "你😀\n\x01");
    EXPECT_EQ(json.GetText("s", true), "\"你😀\\n\\u0001\"");
    EXPECT_EQ(json.GetText("s.length"), "5");
    EXPECT_EQ(json.GetText("['key with space']"), "7");
    EXPECT_EQ(json.GetText("[\"2\"]"), "two");
    EXPECT_EQ(json.GetNumber("n[1]"), 0.1);
    EXPECT_EQ(json.GetNumber("symbols"), 0);

    Keys keys;
    json.Keys(keys);
    // Integer-like keys come first in ascending order, then the others in insertion order, as in
    // JavaScript.
    EXPECT_EQ(keys, (Keys{"1", "2", "symbols", "n", "mixed", "t", "s", "key with space"}));
    EXPECT_EQ(json.Stringify().substr(0, 23), R"({"1":"one","2":"two","s)");

    for (const char* bad : {"a[", "a]", "a..b", "[x]", "a.", "[1", "a b", "1a", "a()"}) {
        // Each malformed path reads as empty text and types as Other, never as Null.
        EXPECT_EQ(json.GetText(bad), "") << bad;
        EXPECT_EQ(json.TypeOf(bad), JsonObject::Other) << bad;
    }
}

TEST(JsonObject, Editing) {
    JsonObject json;
    EXPECT_EQ(json.Stringify(), "{}");
    json.SetValue("q", R"(it's "quoted" \u4f60)");
    EXPECT_EQ(json.GetText("q"), R"(it's "quoted" \u4f60)");  // stored as text, never run
    json.SetValue("o", R"({"x":[1]})", true);
    EXPECT_EQ(json.TypeOf("o"), JsonObject::Object);
    json.SetValue("e", "", true);
    // Empty text with the JSON flag becomes an empty object.
    EXPECT_EQ(json.GetText("e", true), "{}");
    json.SetExpression("o.y", "2.5");
    EXPECT_EQ(json.GetNumber("o.y"), 2.5);
    json.SetExpression("bad", "function(){}");
    // The function expression is refused and no member is created.
    EXPECT_FALSE(json.Has("bad"));
    json.SetNumber("n", 3);
    EXPECT_EQ(json.GetText("n"), "3");
    json.SetValue("missing.child", "v");  // no parent: nothing happens
    EXPECT_EQ(json.TypeOf("missing"), JsonObject::Null);

    json.Push("a", "list");
    json.Push("[1,2]", "list", true);
    EXPECT_EQ(json.GetText("list", true), R"(["a",[1,2]])");
    json.Push("again", "q");  // not an array: replaced by one
    EXPECT_EQ(json.GetText("q", true), R"(["again"])");
    json.Delete("o.x");
    EXPECT_EQ(json.GetText("o", true), R"({"y":2.5})");
    json.Delete("list[0]");
    // Deleting an array item leaves a null hole and keeps the length, as JavaScript's delete does.
    EXPECT_EQ(json.GetText("list", true), R"([null,[1,2]])");
    EXPECT_EQ(json.TypeOf("list[0]"), JsonObject::Null);
    json.SetItem(7, "seven");
    // On an object, SetItem(7) sets the member named "7".
    EXPECT_EQ(json.GetText("[7]"), "seven");

    json.Reset(JsonObject::Array);
    EXPECT_EQ(json.Stringify(), "[]");
    json.Push("x");
    json.SetItem(2, "z");
    // Setting an index past the end pads the gap with null.
    EXPECT_EQ(json.Stringify(), R"(["x",null,"z"])");
    json.RemoveItem(-1);
    json.RemoveItem(0);
    EXPECT_EQ(json.Stringify(), "[null]");
    json.RemoveItem(5);
    // Out-of-range indexes, negative or past the end, are ignored.
    EXPECT_EQ(json.Count(), 1);
    json.Reset(9);  // other kinds leave the document alone
    EXPECT_EQ(json.Stringify(), "[null]");

    EXPECT_TRUE(json.SetRoot("plain"));
    EXPECT_EQ(json.TypeOf(), JsonObject::String);
    EXPECT_FALSE(json.SetRoot("{oops", true));
    EXPECT_TRUE(json.SetRoot(R"({"k":1})", true));

    JsonObject copy = json;  // copies share the document
    copy.SetNumber("k", 2);
    EXPECT_EQ(json.GetText("k"), "2");
    // GetObject("") makes an independent document, so changes to it leave json and its copies
    // unchanged.
    JsonObject detached = json.GetObject("");
    detached.SetNumber("k", 5);
    EXPECT_EQ(json.GetText("k"), "2");
    json.Clear();
    // Clear empties the one document both json and copy share.
    EXPECT_EQ(copy.Stringify(), "{}");
}

TEST(JsonNumbers, JavaScriptForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-0.0, "0"},
                 {1, "1"},
                 {-2.5, "-2.5"},
                 {1e21, "1e+21"},
                 {1e20, "100000000000000000000"},
                 {123e-20, "1.23e-18"},
                 {0.000001, "0.000001"},
                 {1e-7, "1e-7"},
                 {NAN, "NaN"},
                 {INFINITY, "Infinity"},
                 {1.0 / 3, "0.3333333333333333"}};
    // NaN and Infinity print as in JavaScript, 1e21 is the first value to switch to exponent form,
    // and 1e-7 is the first small value to do so.
    for (const Case& c : cases) EXPECT_EQ(jsNumberText(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace wf
