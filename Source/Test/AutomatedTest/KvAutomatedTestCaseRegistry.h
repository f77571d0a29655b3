#pragma once

#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvTestCasesId.h"

#include <map>
#include <memory>
#include <vector>

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestCasesBase;

// The test-case objects of one run: one object of each test-case class,
// stored under its own identifier and named by the identifier it was created
// under, and the suites (test type to cases in run order) built from them.
// A new registry, and so new objects, for every run.
class KvAutomatedTestCaseRegistry
{
public:
    using CasePtr = std::shared_ptr<KvAutomatedTestCasesBase>;
    using CaseList = std::vector<CasePtr>;

    // Creates the objects, then the suites.
    KvAutomatedTestCaseRegistry();

    // The object registered under `id`; null when no class has that id.
    CasePtr find(TestCasesId id) const;
    // The cases of a suite in run order; empty for a type without a suite.
    CaseList getSuite(TestType type) const;
    const std::map<TestCasesId, CasePtr>& getTestCases() const { return m_test_cases; }

private:
    void createTestCases();
    void createTestSuites();
    template <class TTestCases>
    void add(TestCasesId id);

    std::map<TestCasesId, CasePtr> m_test_cases;
    std::map<TestType, CaseList> m_test_suites;
};
} // namespace KV::Test::AutomatedTest
