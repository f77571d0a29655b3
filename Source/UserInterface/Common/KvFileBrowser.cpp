#include "UserInterface/Common/KvFileBrowser.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
int browserFlags(bool several)
{
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    return several ? flags | juce::FileBrowserComponent::canSelectMultipleItems : flags;
}
} // namespace

KvFileBrowser::KvFileBrowser(bool several, const juce::File& start_folder, const juce::FileFilter* filter)
    : juce::FileBrowserComponent(browserFlags(several), start_folder, filter, nullptr)
{
    // The field and the list are the toolkit's own children.
    for (auto* child : getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            m_field = field;
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*>(child))
            m_list = list;
    }
    KV_ASSERT(m_field != nullptr && m_list != nullptr);
    m_field->setReadOnly(false);
    m_field->onReturnKey = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { enterFieldText(); });
    // Leaving the field keeps what the user typed; the toolkit would put the
    // list's selection back.
    m_field->onFocusLost = nullptr;
}

juce::Array<juce::File> KvFileBrowser::getChosenFiles() const
{
    const auto selected = selectedFiles();
    if (!selected.isEmpty() && fieldShowsSelection(selected))
        return selected;
    const juce::File typed = typedFile();
    if (typed.existsAsFile())
        return {typed};
    return {};
}

void KvFileBrowser::enterFieldText()
{
    const auto selected = selectedFiles();
    if (selected.isEmpty() || !fieldShowsSelection(selected))
    {
        const juce::File typed = typedFile();
        if (typed.isDirectory())
        {
            setRoot(typed);
            m_field->clear();
            return;
        }
    }
    if (!getChosenFiles().isEmpty() && onConfirm)
        onConfirm();
}

juce::Array<juce::File> KvFileBrowser::selectedFiles() const
{
    juce::Array<juce::File> files;
    for (int i = 0; i < m_list->getNumSelectedFiles(); ++i)
    {
        const juce::File file = m_list->getSelectedFile(i);
        if (file.existsAsFile() && isFileSuitable(file))
            files.add(file);
    }
    return files;
}

// The toolkit writes the selection into the field as names relative to the
// folder shown, joined by ", ".
bool KvFileBrowser::fieldShowsSelection(const juce::Array<juce::File>& selected) const
{
    juce::StringArray names;
    for (const auto& file : selected)
        names.add(file.getRelativePathFrom(getRoot()));
    return m_field->getText() == names.joinIntoString(", ");
}

// A path relative to the folder shown, absolute or from the home folder ("~/").
juce::File KvFileBrowser::typedFile() const
{
    const juce::String text = m_field->getText().trim().unquoted();
    return text.isEmpty() ? juce::File() : getRoot().getChildFile(text);
}
} // namespace KV::UI
