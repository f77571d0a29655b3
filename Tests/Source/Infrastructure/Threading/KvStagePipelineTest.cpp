/*
 * Runs chains of stages over one range of items, once to a normal end and once with a failure in
 * the first stage. A stage publishes on its output link how many leading items are complete, and
 * the next stage follows that count through its input link. The items themselves lie in plain
 * vectors shared by reference, so the published count is what orders one stage's writes before the
 * next stage's reads. Both tests use a helper that limits the running time and passes a pipeline's
 * exception on.
 */
#include "Infrastructure/Threading/KvStagePipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using KV::Threading::KvStagePipeline;
using Link = KvStagePipeline::Link;
using namespace std::chrono_literals;

// Runs the stages on a thread of its own; a pipeline that hangs fails the test after a minute instead.
void runWithin(const std::vector<KvStagePipeline::Stage>& stages)
{
    // Shared with the runner, so the promise still exists if this function gives up first. A null
    // pointer as the value stands for a normal end.
    auto done = std::make_shared<std::promise<std::exception_ptr>>();
    auto result = done->get_future();
    std::thread runner(
        [stages, done]
        {
            try
            {
                KvStagePipeline::run(stages);
                done->set_value(nullptr);
            }
            catch (...)
            {
                // An exception leaving the function of a std::thread would terminate the process,
                // so it travels through the promise.
                done->set_value(std::current_exception());
            }
        });
    if (result.wait_for(60s) != std::future_status::ready)
    {
        // Must precede FAIL, which returns from the function: destroying a std::thread that is
        // still joinable terminates the process.
        runner.detach();
        FAIL() << "the pipeline did not end";
    }
    runner.join();
    // Rethrown on the calling thread, where a test can catch it as if it had run the pipeline
    // directly.
    if (const auto error = result.get())
        std::rethrow_exception(error);
}

constexpr std::int64_t Items = 100000;

TEST(KvStagePipelineTest, EachStageSeesEverythingTheStageBeforeFinishedInOrder)
{
    // Plain vectors: a stage reads only what the one before has published,
    // so ThreadSanitizer sees every read ordered after its write.
    std::vector<std::int64_t> first(Items, -1);
    // An item read too early would still be -1 and end as -1 * 2 + 1 = -1, which matches no
    // expected value.
    std::vector<std::int64_t> second(Items, -1);
    std::vector<std::int64_t> third(Items, -1);
    std::int64_t out_of_order = 0;
    runWithin({[&](Link&, Link& output)
               {
                   for (std::int64_t i = 0; i < Items; ++i)
                   {
                       first[static_cast<std::size_t>(i)] = i;
                       // The count is one past the last finished index: i = 999 publishes 1000, i
                       // = 1999 publishes 2000.
                       if (i % 1000 == 999)
                           output.publish(i + 1);
                   }
                   // Covers a tail shorter than 1000 items. With 100000 items the loop has already
                   // published this count, and it is given a second time.
                   output.publish(Items);
               },
               [&](Link& input, Link& output)
               {
                   std::int64_t next = 0;
                   KvStagePipeline::follow(input, output, 64,
                                           [&](std::int64_t begin, std::int64_t end)
                                           {
                                               // Adds one when a chunk does not start where the one
                                               // before ended; the first has to start at 0.
                                               out_of_order += begin != next;
                                               next = end;
                                               for (auto i = begin; i < end; ++i)
                                                   second[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(i)] * 2;
                                           });
               },
               [&](Link& input, Link& output)
               {
                   // Takes 1000 where the stage before takes 64, so the two stages do not move in
                   // the same steps.
                   KvStagePipeline::follow(input, output, 1000,
                                           [&](std::int64_t begin, std::int64_t end)
                                           {
                                               for (auto i = begin; i < end; ++i)
                                                   third[static_cast<std::size_t>(i)] = second[static_cast<std::size_t>(i)] + 1;
                                           });
               }});
    EXPECT_EQ(out_of_order, 0);
    // For example, item 3 passes through as 3, then 6, then 7, which is 2 * 3 + 1.
    for (std::int64_t i = 0; i < Items; ++i)
        ASSERT_EQ(third[static_cast<std::size_t>(i)], 2 * i + 1) << i;
}

TEST(KvStagePipelineTest, AFailingStageEndsTheOnesAfterItWithWhatItHadPublished)
{
    std::vector<std::int64_t> values(Items, -1);
    std::int64_t followed = 0;
    try
    {
        runWithin({[&](Link&, Link& output)
                   {
                       for (std::int64_t i = 0; i < 5000; ++i)
                           values[static_cast<std::size_t>(i)] = i;
                       // Published before the throw, with 95000 items never to come. The second
                       // stage has to end all the same, or the helper's time limit fails the test.
                       output.publish(5000);
                       throw std::runtime_error("first stage failed");
                   },
                   [&](Link& input, Link& output)
                   {
                       KvStagePipeline::follow(input, output, 128,
                                               [&](std::int64_t begin, std::int64_t end)
                                               {
                                                   // Counts items that hold their own index; an
                                                   // unwritten -1 adds nothing.
                                                   for (auto i = begin; i < end; ++i)
                                                       followed += values[static_cast<std::size_t>(i)] == i;
                                               });
                   }});
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), "first stage failed");
    }
    // The second stage did what was published before the failure, if it was
    // handed out before the failure stopped the handing out; never more.
    EXPECT_TRUE(followed == 0 || followed == 5000) << followed;
}
} // namespace
