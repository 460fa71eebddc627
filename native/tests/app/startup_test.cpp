/*
 * Checks that the context is built on a thread of its own, and that a failure there or in the
 * shell ends the program with exit code 101 and a message. The builder is what varies: it returns
 * a context or throws. Failures of build_context_on_thread come back as an error result, while
 * run_with turns them into an exit code, so those tests exit inside a death test's child process.
 */
#include "context/build_context.h"
#include "startup/context_thread.h"
#include "startup/run.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdexcept>

namespace tessivo {
namespace {

TEST(ContextThread, BuildsOnANamedThreadWithAn8MiBStack) {
  pthread_t caller = pthread_self();
  size_t stack = 0;
  std::string name;
  auto result = build_context_on_thread([&] {
    EXPECT_FALSE(pthread_equal(pthread_self(), caller));
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Linux limits a thread name to 16 bytes with its terminator; "tessivo-context" is 15
    // characters long and just fits.
    char buf[16] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name = buf;
    shell::Context c;
    c.identity.product_name = "built";
    return c;
  });
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().identity.product_name, "built");
  // 0x800000 is 8 × 1024 × 1024 bytes.
  EXPECT_GE(stack, 0x800000u);
  EXPECT_EQ(name, "tessivo-context");
}

TEST(ContextThread, APanickingBuilderIsReported) {
  auto result = build_context_on_thread([]() -> shell::Context { throw std::runtime_error("x"); });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "generated application context panicked during creation");
}

TEST(ContextThread, AThreadThatCannotBeCreatedIsReported) {
  // No machine can map a stack of this size.
  auto result = build_context_on_thread([] { return shell::Context{}; }, size_t{1} << 62);
  ASSERT_FALSE(result.ok());
  // Only the start is compared, since the rest is the reason for the failure.
  EXPECT_TRUE(result.error().starts_with("unable to create thread with 8MiB stack: "))
      << result.error();
}

TEST(StartUpDeathTest, APanickingContextExitsWith101BeforeAnyWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A different exception type from the test above gives the same message.
  EXPECT_EXIT(std::exit(run_with([]() -> shell::Context { throw std::bad_alloc(); })),
              ::testing::ExitedWithCode(101),
              "^generated application context panicked during creation\n$");
}

TEST(StartUpDeathTest, AShellThatCannotStartExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variables are unset only in the child process, so later tests keep their display settings.
  EXPECT_EXIT(
      {
        // GTK cannot open a display here.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::exit(run_with([] { return build_context(embedded_assets()); }));
      },
      ::testing::ExitedWithCode(101), "error while running tessivo application: .+\n$");
}

} // namespace
} // namespace tessivo
