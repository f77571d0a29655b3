#pragma once

#include <JuceHeader.h>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

// Playback of the current side: transport, playhead and meter readings. The
// operations other than the three audio-source ones run on the message thread.
class KvIAudioController : public Interfaceable, public InterfaceClass<KvIAudioController>
{
public:
    ~KvIAudioController() override = default;

    virtual void prepareToPlay(int samplesPerBlockExpected, double sampleRate) = 0;
    virtual void getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill) = 0;
    virtual void releaseResources() = 0;

    virtual void startPlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual bool isPlaying() = 0;
    virtual void setPlayAnalogPreview(bool play_analog_preview) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() = 0;
    virtual void setPlayheadPosition(int position) = 0;
    virtual void offsetPlayheadPosition(int samples) = 0;
    virtual void offsetPlayheadPositionSeconds(double seconds) = 0;
    virtual void offsetPlayheadPositionRevolutions(int revolutions) = 0;
    virtual void stepPlayhead(bool forward) = 0;
    virtual void skipPlayhead(bool forward) = 0;
    virtual void returnToLastPlayPosition() = 0;
    virtual int getPlayheadPosition() = 0;
    virtual float getCurrentVUValue(int channel) = 0;
    virtual float getCurrentPeakHoldValue(int channel) = 0;
    // Whether the channel played a sample beyond full scale since the
    // previous read (none while nothing plays).
    virtual bool readClipped(int /*channel*/) { return false; }
};
