/*
 * Stores a groove sample by sample: float channels in separately allocated blocks that the JUCE
 * base class merely refers to, and a radius array in double precision beside them. A change of
 * size or owner ends in referToStorage(), which points the base class at the blocks and refreshes
 * the cached pointers. processRadius() derives the radii from the pitch channel, and the geometry
 * getters combine those radii with the wall and depth channels, so the radii of a range must be
 * computed before its edges or lands are read.
 */
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "Infrastructure/Threading/KvParallelChunks.h"
#include "SignalProcessing/Common/KvVectorOperations.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
KvGrooveBuffer::KvGrooveBuffer(int sample_count)
{
    resizeStorage(sample_count, false);
}

// Fresh blocks are left uncleared here, so the caller must write a sample before reading it.
KvGrooveBuffer KvGrooveBuffer::withUnsetSamples(int sample_count)
{
    KvGrooveBuffer groove;
    groove.resizeStorage(sample_count, false, false);
    return groove;
}

// The base class starts empty instead of being copied: a JUCE buffer that refers to outside memory
// would copy as a second reference to the same blocks, not to this object's own.
KvGrooveBuffer::KvGrooveBuffer(const KvGrooveBuffer& other) : juce::AudioBuffer<float>()
{
    copyStorageFrom(other);
    copyMembers(other);
}

KvGrooveBuffer::KvGrooveBuffer(KvGrooveBuffer&& other) noexcept : juce::AudioBuffer<float>()
{
    moveStorageFrom(other);
    // Reading other after the move is fine, because moveStorageFrom() leaves its scalar members
    // untouched.
    copyMembers(other);
}

KvGrooveBuffer& KvGrooveBuffer::operator=(const KvGrooveBuffer& other)
{
    if (this != &other)
    {
        copyStorageFrom(other);
        copyMembers(other);
    }
    return *this;
}

KvGrooveBuffer& KvGrooveBuffer::operator=(KvGrooveBuffer&& other) noexcept
{
    if (this != &other)
    {
        moveStorageFrom(other);
        copyMembers(other);
    }
    return *this;
}

// The copy and move operations all rely on this list; a scalar member added to the class but not
// here would silently keep its old value in the target.
void KvGrooveBuffer::copyMembers(const KvGrooveBuffer& other) noexcept
{
    start_radius = other.start_radius;
    sample_rate = other.sample_rate;
    samples_per_revolution = other.samples_per_revolution;
    audio_start_sample = other.audio_start_sample;
    audio_sample_count = other.audio_sample_count;
    lead_out_sample_count = other.lead_out_sample_count;
}

void KvGrooveBuffer::copyStorageFrom(const KvGrooveBuffer& other)
{
    // The old content is about to be overwritten, so nothing is kept. If memory runs out this
    // throws and leaves the target empty.
    resizeStorage(other.m_sample_count, false);
    const auto count = static_cast<std::size_t>(m_sample_count);
    if (count == 0)
        return;
    for (int c = 0; c < kNumChannels; ++c)
        std::memcpy(m_channels[static_cast<std::size_t>(c)], other.m_channels[static_cast<std::size_t>(c)],
                    count * sizeof(float));
    std::memcpy(m_radius_data, other.m_radius_data, count * sizeof(double));
}

void KvGrooveBuffer::moveStorageFrom(KvGrooveBuffer& other) noexcept
{
    m_storage = std::move(other.m_storage);
    m_radius = std::move(other.m_radius);
    // Count and capacity of the source drop to 0 together with its blocks, so its referToStorage()
    // below takes the empty branch and it remains usable as an empty groove.
    m_sample_count = std::exchange(other.m_sample_count, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    referToStorage();
    other.referToStorage();
}

void KvGrooveBuffer::referToStorage()
{
    if (m_sample_count > 0)
    {
        std::array<float*, kNumChannels> channels{};
        for (std::size_t c = 0; c < kNumChannels; ++c)
            channels[c] = m_storage[c].get();
        // The base class takes the addresses without owning them, so this call has to follow any
        // change of the blocks or it would keep pointing at freed memory.
        setDataToReferTo(channels.data(), kNumChannels, m_sample_count);
    }
    else
    {
        // An empty groove owns nothing and the base holds no samples.
        juce::AudioBuffer<float>::setSize(kNumChannels, 0);
    }
    // Comes last because the cached channel pointers are fetched from the base class.
    refreshPointers();
}

namespace
{
template <typename T, typename Deleter>
bool growBlock(std::unique_ptr<T, Deleter>& block, std::size_t count)
{
    // Needs a block obtained from malloc, calloc or realloc, and a count above 0.
    auto* grown = static_cast<T*>(std::realloc(block.get(), count * sizeof(T)));
    if (grown == nullptr)
        return false; // the old block stays valid and owned
    (void)block.release();
    // After a successful realloc the old address is no longer ours to free, so it was released
    // first; a plain reset() would free it a second time.
    block.reset(grown);
    return true;
}
} // namespace

// Blocks grow with realloc: for blocks this large the system moves the pages
// instead of copying them. Only the added part is cleared.
void KvGrooveBuffer::resizeStorage(int sample_count, bool keep_existing_content, bool clear_added)
{
    KV_PRECONDITION(sample_count >= 0);
    sample_count = std::max(sample_count, 0);
    // Size 0 is the one request that gives the memory back. It allocates no block, which is why
    // the failure path below can use it to clean up.
    if (sample_count == 0)
    {
        for (auto& block : m_storage)
            block.reset();
        m_radius.reset();
        m_sample_count = 0;
        m_capacity = 0;
        referToStorage();
        return;
    }

    const int kept = keep_existing_content ? std::min(m_sample_count, sample_count) : 0;
    bool lazily_zeroed = false;
    // A much shorter groove without the old content gets blocks of its own
    // size: kept memory must not outgrow the groove by more than an eighth.
    const bool too_roomy = !keep_existing_content && sample_count < m_capacity - m_capacity / 8;
    // With a capacity of 8000, a request for 6999 samples without the old content is below 8000 -
    // 1000 and gets new blocks, while 7000 reuses the present ones. A resize that keeps its
    // content does not shrink the blocks.
    if (sample_count > m_capacity || too_roomy)
    {
        const auto count = static_cast<std::size_t>(sample_count);
        bool complete = true;
        if (!keep_existing_content)
        {
            // With cores to spare the blocks are cleared on all of them below;
            // on one core fresh zeroed pages are cheaper, cleared where first written.
            lazily_zeroed = clear_added && KV::Threading::KvParallelChunks::getHelperLimit() == 0;
            for (auto& block : m_storage)
            {
                // The old block is freed before the new one is requested, so the two need not fit
                // in memory together.
                block.reset();
                block.reset(static_cast<float*>(lazily_zeroed ? std::calloc(count, sizeof(float))
                                                              : std::malloc(count * sizeof(float))));
                complete = complete && block != nullptr;
            }
            m_radius.reset();
            m_radius.reset(static_cast<double*>(lazily_zeroed ? std::calloc(count, sizeof(double))
                                                              : std::malloc(count * sizeof(double))));
            complete = complete && m_radius != nullptr;
        }
        else
        {
            // After the first failure the remaining blocks are not grown, so block sizes may
            // differ until the clean-up below.
            for (auto& block : m_storage)
                complete = complete && growBlock(block, count);
            complete = complete && growBlock(m_radius, count);
        }
        if (!complete)
        {
            // Blocks of unequal size cannot serve as one groove, so the whole groove is emptied
            // before the exception leaves, including content that was to be kept.
            resizeStorage(0, false);
            throw std::bad_alloc();
        }
        m_capacity = sample_count;
    }

    // New memory is cleared in parallel: the layout that follows runs on one
    // core, and the kernel's clearing of a side's fresh pages would cost it
    // more than its own work.
    const auto from = static_cast<std::size_t>(kept);
    // Growing from 1000 to 1500 samples with content kept clears samples 1000 to 1499. Without
    // keeping, from is 0 and reused blocks are cleared from the start, so no values of the
    // previous groove show through. The difference cannot go below zero, as kept is at most
    // sample_count.
    const auto added = lazily_zeroed || !clear_added ? 0 : static_cast<std::size_t>(sample_count) - from;
    using KV::Threading::KvParallelChunks;
    for (auto& block : m_storage)
        KvParallelChunks::clear(block.get() + from, added * sizeof(float));
    KvParallelChunks::clear(m_radius.get() + from, added * sizeof(double));
    m_sample_count = sample_count;
    referToStorage();
}

void KvGrooveBuffer::refreshPointers() noexcept
{
    // Writing through these pointers must never leave the base flagged as silent.
    const bool has_channels = getNumChannels() == kNumChannels && getNumSamples() > 0;
    // An empty groove gets null channel pointers, so an access that skips the index check does not
    // land in retained memory.
    for (int c = 0; c < kNumChannels; ++c)
        m_channels[static_cast<std::size_t>(c)] = has_channels ? getWritePointer(c) : nullptr;
    // Unlike the channel pointers, this one still points at the retained block after
    // emptyKeepingMemory(); the sample count is what marks it as empty.
    m_radius_data = m_radius.get();
}

void KvGrooveBuffer::setSize(int sample_count, bool keep_existing_content)
{
    // Laying a side out again reuses its blocks; an empty groove gives them back.
    resizeStorage(sample_count, keep_existing_content);
}

// The blocks and m_capacity stay, so a following resize of similar length needs no allocation. The
// old samples count as gone: a resize that keeps content finds 0 samples to keep.
void KvGrooveBuffer::emptyKeepingMemory()
{
    m_sample_count = 0;
    referToStorage();
}

void KvGrooveBuffer::processRadius(int sample_index, int sample_count)
{
    KV_PRECONDITION(sample_index >= 0);
    KV_PRECONDITION(sample_index + sample_count <= getNumSamples());
    // Past a failed check nothing is written outside the buffer.
    if (sample_index < 0 || static_cast<std::int64_t>(sample_index) + sample_count > getNumSamples()
        || sample_count <= 0)
        return;

    // The sum continues from the sample before the range, so ranges must be processed in ascending
    // order, and a changed pitch makes the radii after it stale too. The scale spreads the pitch
    // over one turn: 0.18 with 1800 samples per revolution lowers the radius by 0.0001 a sample.
    const double r0 = sample_index > 0 ? m_radius_data[sample_index - 1] : static_cast<double>(start_radius);
    // One pass over a side's groove instead of three.
    KV::SignalProcessing::KvVectorOperations::offsetRunningSum(m_channels[kPitch] + sample_index,
                                                               m_radius_data + sample_index, sample_count,
                                                               -1.0 / static_cast<double>(samples_per_revolution), r0);
}

float KvGrooveBuffer::getRadius(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    // Out-of-range indices yield 0.0f, here and in the getters below, so the value alone does not
    // tell a caller that the index was wrong.
    if (!isValidIndex(sample_index))
        return 0.0f;
    return radiusAt(static_cast<std::size_t>(sample_index));
}

float KvGrooveBuffer::getRadiusLeftEdge(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    // Computed in double and rounded once, because wall and depth are tiny beside the radius.
    // Radius 100, left wall 0.01 and depth 0.03 give 99.96.
    return static_cast<float>((m_radius_data[i] - static_cast<double>(m_channels[kLeft][i]))
                              - static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::getRadiusRightEdge(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    // The depth is added on this side: radius 100, right wall 0.01 and depth 0.03 give 100.02.
    // With equal wall values the two edges lie twice the depth apart.
    return static_cast<float>((m_radius_data[i] - static_cast<double>(m_channels[kRight][i]))
                              + static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::getExcursion(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    // The larger deflection of the two walls counts, whatever its direction.
    return std::max(std::abs(m_channels[kLeft][i]), std::abs(m_channels[kRight][i]));
}

float KvGrooveBuffer::getWidth(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    return widthAt(static_cast<std::size_t>(sample_index));
}

float KvGrooveBuffer::getDepth(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    return m_channels[kDepth][static_cast<std::size_t>(sample_index)];
}

float KvGrooveBuffer::getPitch(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    // Without a revolution length there is no earlier turn to measure against.
    if (samples_per_revolution > 0 && sample_index > samples_per_revolution)
        return static_cast<float>(m_radius_data[sample_index - samples_per_revolution] - m_radius_data[sample_index]);
    // The first turn falls back to the programmed pitch. With 1800 samples per revolution, index
    // 1800 still reads this channel, while 1801 measures radius[1] - radius[1801].
    return m_channels[kPitch][static_cast<std::size_t>(sample_index)];
}

float KvGrooveBuffer::getLandHubwards(int sample_index) const
{
    KV_PRECONDITION(samples_per_revolution > 0);
    KV_PRECONDITION(sample_index + samples_per_revolution < getNumSamples());
    KV_PRECONDITION(sample_index >= 0);
    // The neighbour lies one revolution later, so the last turn has none; its 0.0f means no
    // result, not grooves that touch.
    if (samples_per_revolution <= 0 || sample_index < 0
        || static_cast<std::int64_t>(sample_index) + samples_per_revolution >= getNumSamples())
        return 0.0f;
    return landHubwardsAt(static_cast<std::size_t>(sample_index));
}

float KvGrooveBuffer::getLandRimwards(int sample_index) const
{
    KV_PRECONDITION(samples_per_revolution > 0);
    KV_PRECONDITION(sample_index > samples_per_revolution);
    KV_PRECONDITION(sample_index < getNumSamples());
    if (samples_per_revolution <= 0 || sample_index <= samples_per_revolution || sample_index >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const auto k = i - static_cast<std::size_t>(samples_per_revolution);
    // This is the left edge of the turn before, at k, minus the right edge of this turn, at i.
    // Radii 100.12 and 100 with walls at 0 and depths of 0.03 leave 0.12 - 0.06 = 0.06; a negative
    // result means the turns overlap.
    return static_cast<float>(((((m_radius_data[k] - m_radius_data[i]) - static_cast<double>(m_channels[kLeft][k]))
                                + static_cast<double>(m_channels[kRight][i]))
                               - static_cast<double>(m_channels[kDepth][k]))
                              - static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::getStylusVelocityLeft(int sample_index) const
{
    return getWallVelocity(kLeft, sample_index);
}

float KvGrooveBuffer::getStylusVelocityRight(int sample_index) const
{
    return getWallVelocity(kRight, sample_index);
}

float KvGrooveBuffer::getWallVelocity(int channel, int sample_index) const
{
    KV_PRECONDITION(sample_index > 0 && sample_index < getNumSamples());
    KV_PRECONDITION(sample_rate > 0);
    // Velocity comes from the step between two neighbouring samples, so sample 0, which has no
    // predecessor, is rejected as well.
    if (sample_index <= 0 || sample_index >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const float* wall = m_channels[static_cast<std::size_t>(channel)];
    return velocityFactorTimes(std::abs(wall[i] - wall[i - 1]));
}

float KvGrooveBuffer::getStylusVelocityStereo(int sample_index) const
{
    KV_PRECONDITION(sample_index > 0 && sample_index < getNumSamples());
    KV_PRECONDITION(sample_rate > 0);
    // Sample 0 is excluded for the same reason as in getWallVelocity().
    if (sample_index <= 0 || sample_index >= getNumSamples())
        return 0.0f;
    return stylusVelocityStereoAt(static_cast<std::size_t>(sample_index));
}

// Counts samples in use, not capacity, so memory retained for reuse does not appear. With four
// channels, 1000 samples come to 1000 * (16 + 8) = 24000 bytes.
std::int64_t KvGrooveBuffer::getSizeInBytes() const noexcept
{
    // The radius, a double a sample, is memory too.
    return static_cast<std::int64_t>(getNumSamples())
           * (getNumChannels() * static_cast<std::int64_t>(sizeof(float)) + static_cast<std::int64_t>(sizeof(double)));
}

juce::String KvGrooveBuffer::getHash() const
{
    juce::String digests;
    const auto bytes = static_cast<std::size_t>(getNumSamples()) * sizeof(float);
    // The channel digests are joined in channel order and hashed again, so swapping two differing
    // channels changes the result. Radii and scalar members do not enter: grooves that differ just
    // in start_radius hash alike.
    for (int c = 0; c < getNumChannels(); ++c)
        digests += juce::MD5(getReadPointer(c), bytes).toHexString();
    return juce::MD5(digests.toUTF8()).toHexString();
}
} // namespace KV::Data
