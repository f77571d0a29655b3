/*
 * Fills five text labels from the project data and arranges them for a round record label. The
 * reading goes through update(), which the constructor, the metadata message and entry into
 * DiscLayout call. It ends by calling resized(), because the arrangement depends on which texts
 * are empty. The text colour is chosen apart from this, by comparing contrast ratios against the
 * colour of the label behind the text.
 */
#include "UserInterface/Sections/Record/KvSideInfoLabel.h"

#include <algorithm>
#include <cmath>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using StateMachineClient::StateId;

KvSideInfoLabel::KvSideInfoLabel()
{
    m_command_handler = InterfaceManager().getInterface<KvICommandHandler>();
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvSideInfoLabel::handleMessageProjectMetadataChanged);
    const auto configure = [this](juce::Label& label, int font, int colour)
    {
        addAndMakeVisible(label);
        label.setFont(styleFont(font));
        label.setColour(juce::Label::textColourId, styleColour(colour));
        label.setJustificationType(juce::Justification::centred);
        // The labels let clicks through and this component takes them itself, so a double-click on
        // a text still arrives at mouseDoubleClick.
        label.setInterceptsMouseClicks(false, false);
    };
    configure(m_title_label, 1, 1);
    // A minimum scale of 1 stops JUCE from squeezing the letters of a long title to make it fit.
    m_title_label.setMinimumHorizontalScale(1.0f);
    configure(m_side_label, 2, 2);
    configure(m_usage_label, 2, 2);
    configure(m_artist_label, 3, 24);
    configure(m_number_label, 3, 24);
    setInterceptsMouseClicks(true, false);
    update();
}

KvSideInfoLabel::~KvSideInfoLabel()
{
    // Must come in the destructor body, while the labels that a message callback would write to
    // still exist.
    stopListening();
}

// The capacity is a fraction: 0.125 gives 12.5 and shows "12%", 0.375 gives 37.5 and shows "38%".
// Values above 1 are not capped at 100, so 1.2 shows "120%". NaN and infinity show "0%".
juce::String KvSideInfoLabel::usageText(double used_capacity)
{
    // nearbyint rounds halves to the even neighbour in the default mode.
    const double percent = std::isfinite(used_capacity) ? std::nearbyint(used_capacity * 100.0) : 0.0;
    // Converting a double beyond the integer's range is undefined in C++, so the value is limited
    // to a range that long long can hold first.
    return juce::String(static_cast<long long>(juce::jlimit(-1.0e15, 1.0e15, percent))) + "%";
}

namespace
{
// Relative luminance as the web's accessibility guidelines define it.
double relativeLuminance(juce::Colour colour)
{
    // Undoes the sRGB curve, which is a straight line near black and a power above it. Component
    // 10 is 0.039 and takes the linear branch, giving about 0.003; 255 gives exactly 1.
    const auto linear = [](juce::uint8 component)
    {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.getRed()) + 0.7152 * linear(colour.getGreen()) + 0.0722 * linear(colour.getBlue());
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black against white, (1 + 0.05) / (0 + 0.05); the 0.05 also keeps the divisor above zero.
double contrastRatio(juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

void KvSideInfoLabel::setLabelColour(juce::Colour label)
{
    const juce::Colour light = juce::Colours::white;
    const juce::Colour dark = styleColour(4);
    // White wins a tie. On pure yellow, luminance about 0.93, white reaches only 1.05 / 0.98 =
    // 1.07, so the dark colour is taken if its ratio is higher. The alpha of the label colour
    // plays no part. The result replaces the colours set in the constructor.
    const juce::Colour text = contrastRatio(label, light) >= contrastRatio(label, dark) ? light : dark;
    for (auto* child : {&m_title_label, &m_side_label, &m_usage_label, &m_artist_label, &m_number_label})
        child->setColour(juce::Label::textColourId, text);
}

void KvSideInfoLabel::update()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    // The lock stays in scope to the end of the method, so all the texts come from the same state
    // of the project.
    const auto access = lock.getAccess();
    const auto& metadata = access.getProjectDataConst().getMetadataRefConst();
    const auto& side = access.getCurrentSideConst();
    // Project strings are decoded explicitly as UTF-8, since JUCE's plain char constructor is
    // meant for ASCII and would spoil accented letters.
    m_title_label.setText(juce::String::fromUTF8(metadata.m_project_title.get().c_str()), juce::dontSendNotification);
    m_artist_label.setText(juce::String::fromUTF8(metadata.m_project_artist.get().c_str()),
                           juce::dontSendNotification);
    m_side_label.setText(KV::Resources::translate(KV::Resources::TextIdMainSideInfoLabelSide).toUpperCase() + " "
                             + side.getLabel(),
                         juce::dontSendNotification);
    m_number_label.setText(juce::String::fromUTF8(metadata.m_project_number.get().c_str()),
                           juce::dontSendNotification);
    m_usage_label.setText(usageText(side.getMetadataRefConst().m_used_capacity.get()), juce::dontSendNotification);
    // JUCE calls resized() when the size changes, not when a text does, so a newly filled or
    // emptied artist or number needs this call to switch the arrangement.
    resized();
}

void KvSideInfoLabel::handleMessageProjectMetadataChanged(const ProjectMetadataChangedMessage&)
{
    update();
}

void KvSideInfoLabel::StateEntry(StateId state, StateMachineClient::EventPtr)
{
    // The processing states leave the texts as they are. A state without a case here trips the
    // assert, so a newly delivered state needs its own entry.
    switch (state)
    {
        case StateId::DiscLayout: update(); break;
        case StateId::ProjectProcessing:
        case StateId::GrooveProcessing:
        case StateId::TracksProcessing: break;
        default: KV_ASSERT(!"Unknown StateEvent id in switch case"); break;
    }
}

void KvSideInfoLabel::mouseDoubleClick(const juce::MouseEvent&)
{
    m_command_handler->executeCommand(KvCommandIdentifier::ProjectInfo);
}

void KvSideInfoLabel::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int half_width = width / 2;
    // Half the width times the square root of 2 is the side of the square that fits inside the
    // round label. At a width of 200 the title is 141 wide and starts about 29 from the left.
    const float title_width = static_cast<float>(half_width) * 1.4142135623730951f;
    const float title_height = 2.5f * m_title_label.getFont().getHeight();

    // The limits belong to the smaller size: 251 takes style 0, 250 and 201 take style 1, 200
    // takes style 2.
    const int title_font = width > 250 ? 0 : (width > 200 ? 1 : 2);
    m_title_label.setFont(styleFont(title_font));
    m_title_label.setSize(static_cast<int>(title_width), static_cast<int>(title_height));
    // The vertical offset centres the title within the first half_width pixels, which is the upper
    // half only while the component is square.
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge,
                       (static_cast<float>(width) - title_width) / 2.0f,
                       (static_cast<float>(half_width) - title_height) / 2.0f);

    const int quarter = height / 4;
    const float d4 = styleDimension(4);
    const float d7 = styleDimension(7);
    const int bottom_rows = KvLayout::AlignBottomEdge | KvLayout::CenterHorizontally;
    // One non-empty text is enough for this arrangement: side and usage share the middle line,
    // half the width each, and artist and number take the bottom rows. If both are empty, side and
    // usage move into those same two rows at the same offsets, d4 and d7.
    if (m_artist_label.getText().isNotEmpty() || m_number_label.getText().isNotEmpty())
    {
        m_side_label.setSize(half_width, quarter);
        KvLayout::relative(this, m_side_label, KvLayout::AlignLeftEdge | KvLayout::CenterVertically, 0.0f, 0.0f);
        m_usage_label.setSize(half_width, quarter);
        KvLayout::relative(this, m_usage_label, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0.0f, 0.0f);
        m_artist_label.setSize(width, quarter);
        KvLayout::relative(this, m_artist_label, bottom_rows, 0.0f, d4);
        m_number_label.setSize(width, quarter);
        KvLayout::relative(this, m_number_label, bottom_rows, 0.0f, d7);
    }
    else
    {
        m_side_label.setSize(width, quarter);
        KvLayout::relative(this, m_side_label, bottom_rows, 0.0f, d4);
        m_usage_label.setSize(width, quarter);
        KvLayout::relative(this, m_usage_label, bottom_rows, 0.0f, d7);
    }
}
} // namespace KV::UI
