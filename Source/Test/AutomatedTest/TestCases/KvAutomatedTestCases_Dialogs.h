#pragma once

#include "Infrastructure/Common/KvDialogId.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include <functional>

namespace KV::UI
{
class KvIDialogs;
}

namespace KV::Test::AutomatedTest
{
// Opens and closes every closable dialog, and drives the layout settings
// dialog through the values of the layout settings: once by changing the
// project's settings while it is open, once by changing its working copy and
// letting it apply after every change. Compares nothing: a fault shows as an
// error the application raises meanwhile.
class KvAutomatedTestCases_Dialogs : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_Dialogs();
    ~KvAutomatedTestCases_Dialogs() override;

    // The three tests once each; needs no data set.
    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    void openAndCloseAllDialogs();
    // Queues `open` on the message thread and, a moment later, CloseDialog
    // for `id`; waits for neither.
    static void openAndCloseAllDialog(KV::UI::KvDialogId id, std::function<void()> open);
    void testLayoutSettingsDialog_SetFromOutside();
    void testLayoutSettingsDialog_SetFromInside();

private:
    KV::UI::KvIDialogs* m_dialogs = nullptr;
};
} // namespace KV::Test::AutomatedTest
