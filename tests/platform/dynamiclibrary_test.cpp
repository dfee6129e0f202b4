#include "platform/dynamiclibrary.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(DynamicLibrary, BindsWhatIsThereAndSaysWhatIsNot) {
    DynamicLibrary zlib("libz.so.1");
    ASSERT_TRUE(zlib.isOpen()) << zlib.error();
    const char* (*version)() = nullptr;
    ASSERT_TRUE(zlib.bind("zlibVersion", version));
    EXPECT_STRNE(version(), "");

    void (*missing)() = nullptr;
    EXPECT_FALSE(zlib.bind("no_such_function_here", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(zlib.error().find("no_such_function_here"), std::string::npos) << zlib.error();

    // A library that is not installed is an error to report, not a crash at the first call.
    DynamicLibrary absent("libwordfern-absent.so.9");
    EXPECT_FALSE(absent.isOpen());
    EXPECT_NE(absent.error().find("libwordfern-absent.so.9"), std::string::npos);
    EXPECT_FALSE(absent.bind("zlibVersion", version));

    // Several as one: a function is found in whichever has it; one missing closes them all.
    DynamicLibrary both({"libz.so.1", "libm.so.6"});
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(both.bind("cos", cosine) && both.bind("zlibVersion", version));
    EXPECT_EQ(cosine(0.0), 1.0);
    DynamicLibrary partly({"libz.so.1", "libwordfern-absent.so.9"});
    EXPECT_FALSE(partly.isOpen());
    EXPECT_FALSE(partly.bind("zlibVersion", version));
    EXPECT_NE(partly.error().find("libwordfern-absent.so.9"), std::string::npos);
}

}  // namespace
}  // namespace wf
