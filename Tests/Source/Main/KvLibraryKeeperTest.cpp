#include "Main/KvLibraryKeeper.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
bool mapped(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// The framework opens the web engine and the toolkit by these names for a
// web view and closes them at its shut-down, after the program's own. The
// engine's script library, where its threads wait, must stay mapped.
TEST(KvLibraryKeeperTest, TheLibrariesTheFrameworkClosesAtShutDownStayMapped)
{
    const char* engine = "libwebkit2gtk-4.0.so";
    const char* toolkit = "libgtk-3.so";
    const char* script = "libjavascriptcoregtk-4.0.so.18";
    ASSERT_FALSE(mapped(engine)) << "the test program loaded the web engine before the test";
    void* engine_handle = dlopen(engine, RTLD_LAZY);
    void* toolkit_handle = dlopen(toolkit, RTLD_LAZY);
    ASSERT_NE(engine_handle, nullptr) << dlerror();
    ASSERT_NE(toolkit_handle, nullptr) << dlerror();
    ASSERT_TRUE(mapped(script));

    KV::Main::keepLibrariesMapped();
    dlclose(engine_handle);
    dlclose(toolkit_handle);

    EXPECT_TRUE(mapped(script));
    EXPECT_TRUE(mapped(engine));
    EXPECT_TRUE(mapped(toolkit));
}
} // namespace
