/*
 * Builds a modal about box whose texts are composed once, in the constructor, from the version
 * constants and the development stage. resized() stacks the three labels, and logoBounds() derives
 * the logo's square from where the product label ended up, so paint() depends on a layout having
 * run. A close message carrying this dialog's id ends the modal state of the enclosing window.
 */
#include "UserInterface/Windows/About/KvAboutDialog.h"

#include "KvBinaryData.h"

#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
namespace
{
using KV::Util::DevelopmentStage;
using KV::Util::KvDevelopmentStageHandler;

// UTF-8 bytes, hence fromUTF8() where it is used. The literal is split before the second year
// because a hex escape takes in all hex digits that follow it: joined, the digits of the year
// would become part of \x93.
const char* const about_notice_text = "\xc2\xa9 2016\xe2\x80\x93" "2026 Kelvane Audio Works";

std::string stageName()
{
    return KvDevelopmentStageHandler().getStageText(KvDevelopmentStageHandler::StageTextForm::EnumName);
}

bool isReleaseStage()
{
    // Compares names, so stageName() has to keep asking for the EnumName form; the lower-case form
    // would not match the enumerator's name.
    return stageName() == KV::Enum::name(DevelopmentStage::Release);
}
} // namespace

KvAboutDialog::KvAboutDialog() : KvIDialogBase(KvDialogId::About)
{
    // An image that can't be decoded comes back invalid; paint() then leaves the logo out.
    m_logo = juce::ImageCache::getFromMemory(BinaryData::about_logo_png, BinaryData::about_logo_pngSize);
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAboutDialog::handleMessageCloseDialog);

    addAndMakeVisible(m_notice_label);
    m_notice_label.setText(juce::String::fromUTF8(about_notice_text), juce::dontSendNotification);
    m_notice_label.setJustificationType(juce::Justification::centred);
    m_notice_label.setMinimumHorizontalScale(1.0f);

    addAndMakeVisible(m_version_label);
    m_version_label.setText(versionText(), juce::dontSendNotification);
    m_version_label.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(m_product_label);
    m_product_label.setJustificationType(juce::Justification::centred);
    m_product_label.setText(productText(), juce::dontSendNotification);
    m_product_label.setColour(juce::Label::textColourId, styleColour(1));
    m_product_label.setColour(juce::Label::backgroundWhenEditingColourId, styleColour(37));
    m_product_label.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    m_product_label.setFont(styleFont(8));
    m_product_label.setMinimumHorizontalScale(1.0f);
}

KvAboutDialog::~KvAboutDialog()
{
    // Ends the callback registered in the constructor before the labels it could reach are
    // destroyed.
    stopListening();
}

juce::String KvAboutDialog::productText()
{
    juce::String text("Kelvane ");
    if (!isReleaseStage())
        text << " (" << juce::String(stageName()) << ")";
    return text;
}

juce::String KvAboutDialog::versionText()
{
    juce::String text("Version ");
    text << KV::Util::KvApplicationVersionInfo::VersionText;
    // Outside a release the stage stands between number and hash, as in "Version 1.2 beta (abc)";
    // a release gives "Version 1.2 (abc)".
    if (!isReleaseStage())
        text << " "
             << juce::String(KvDevelopmentStageHandler().getStageText(
                    KvDevelopmentStageHandler::StageTextForm::LowerCase));
    text << " (" << KV::Util::KvApplicationVersionInfo::VersionHash << ")";
    return text;
}

void KvAboutDialog::resized()
{
    const float m = styleDimension(6);
    const float g = styleDimension(5);
    const int width = static_cast<int>(static_cast<float>(getWidth()) - 2.0f * m);
    for (auto* label : {&m_product_label, &m_version_label, &m_notice_label})
        label->setSize(width, static_cast<int>(label->getFont().getHeight()));
    // The product label's top sits at 60% of the height, so 300 gives 180. The other two labels
    // hang below it in turn, so this order of placement matters.
    KvLayout::relative(this, m_product_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, m,
                       static_cast<float>(getHeight()) * 0.6f);
    KvLayout::relative(m_product_label, m_version_label, KvLayout::AttachBelow | KvLayout::CenterHorizontally, 0, g);
    KvLayout::relative(m_version_label, m_notice_label, KvLayout::AttachBelow | KvLayout::CenterHorizontally, 0, g);
}

juce::Rectangle<int> KvAboutDialog::logoBounds() const
{
    const float m = styleDimension(6);
    const int product_y = m_product_label.getY();
    // With the label at 180, a margin of 10 and styleDimension(4) of 20, the side is 150 and y is
    // 20.
    const int side = static_cast<int>(static_cast<float>(product_y) - styleDimension(4) - m);
    const int x = getWidth() / 2 - side / 2;
    const int y = static_cast<int>(static_cast<float>(product_y - side) - m);
    return {x, y, side, side};
}

void KvAboutDialog::paint(juce::Graphics& g)
{
    const auto bounds = logoBounds();
    // In a very low window the side drops to zero or below.
    if (bounds.getWidth() <= 0 || !m_logo.isValid())
        return;
    g.drawImage(m_logo, bounds.toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void KvAboutDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    if (message.getPayload().get<0>() != m_dialog_id)
        return;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(1);
}
} // namespace KV::UI
