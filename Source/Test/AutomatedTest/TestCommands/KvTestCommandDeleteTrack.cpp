/*
 * Removes one track, given by side and track index, in two steps that must keep their order: a
 * selection message that is waited for, then a removal event carrying the same pair.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandDeleteTrack.h"

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadSelectItem.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandDeleteTrack::execute(int side, int track)
{
    using SelectItem =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::SelectItem, KV::Messaging::KvMessagePayloadSelectItem>;
    // The tracks view selects the track first, as a user's click would.
    helper->waitForMessagesProcessed(KV::Messaging::KvMessageHandler::postMessageAsync(
        new SelectItem(KV::Messaging::TrackSectionItemType::Track, side, track)));
    helper->postEventAndWait<KV::StateMachine::KvEventRemoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KV::StateMachine::KvSideTrackIndex{side, track}});
    KvTestVerify::verify(helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
    // This check runs even when result checks are skipped, so a removal that leaves the project
    // marked as saved fails the test.
    KvTestVerify::verify(!helper->isProjectSaved());
}
} // namespace KV::Test::AutomatedTest
