#pragma once

#include <string>
#include <vector>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::UI
{
// The self-test as the user interface sees it, so that the user interface
// does not depend on the self-test, which drives it: whether a run is on, the
// choices of the test dialog and starting a run from them. Registered by the
// lifecycle for as long as the components exist.
class KvISelfTest : public Interfaceable, public InterfaceClass<KvISelfTest>
{
public:
    enum class Program
    {
        TestCases, // the cases of Run::case_rows
        QuickSuite,
        AllTests
    };

    // A run as chosen in the test dialog; the rows index testCaseNames() and
    // testDataSetNames().
    struct Run
    {
        Program program = Program::QuickSuite;
        std::vector<int> case_rows;
        std::vector<int> data_set_rows;
        bool loop_mode = false;
        bool show_progress_bar = false;
        bool show_interaction_window = false;
        bool show_debug_error_text = true;
        bool restrict_max_cores = false;
        int num_max_cores = 0;
        bool use_busy_threads = false;
        int num_busy_threads = 0;
        bool debug_break = true;
    };

    ~KvISelfTest() override = default;

    // True while a self-test runs (it then answers in the user's place).
    virtual bool isTestRunning() = 0;
    // True while the run provokes faults to check their handling.
    virtual bool isErrorHandlingTestRunning() = 0;
    // The test cases a run can choose from, in their order.
    virtual std::vector<std::string> testCaseNames() = 0;
    // The test data sets, each as "name / number of files", in their order.
    virtual std::vector<std::string> testDataSetNames() = 0;
    // Logs the choice and starts the run (RunTest, delivered asynchronously);
    // throws std::out_of_range for a row outside the lists.
    virtual void startTest(const Run& run) = 0;
};
} // namespace KV::UI
