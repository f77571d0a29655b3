#include "Components/ProjectData/Metadata/KvProjectMetadata.h"

#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageId.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Data
{
KvProjectMetadata::KvProjectMetadata()
{
    // The value's default stays empty; the title is an ordinary assignment.
    m_project_title = KV::Resources::translate(KV::Resources::TextIdMainGeneralDefaultProjectTitle).toStdString();
}

juce::String KvProjectMetadata::getTitle() const
{
    return KV::Util::KvUtf8Text::toText(m_project_title.get());
}

void KvProjectMetadata::assignFrom(const KvProjectMetadata& other, bool silent)
{
    KvProjectDataGroupChangeContext context(ItemGroupId::ProjectMetadata);
    // Each value: flags, then the value through its setter, then the item id.
    *this = other;
    if (!silent)
        KV::Messaging::KvMessageHandler::postMessageAsync(
            new KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged,
                                         KV::Messaging::KvMessageEmptyPayload>());
}
} // namespace KV::Data
