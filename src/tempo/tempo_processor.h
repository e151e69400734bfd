// One interface over the time-stretch algorithms. The current processor turns a decoding
// source into the output stream that plays; every position and length the player shows or
// seeks to is read through it, in seconds of the source's media time.
#pragma once

#include "audio/audio.h"

namespace tempo {

enum Kind : int { kSoundTouch = 0, kSpeedy = 1, kSignalsmith = 2 };

class TempoProcessor {
public:
    virtual ~TempoProcessor() = default;

    // Builds the output stream from a decoding float source with the stored tempo, pitch and
    // rate; 0 on failure.
    virtual audio::Handle createStream(audio::Handle source, float sourceRate) = 0;
    // Frees the output stream if held and forgets both handles.
    virtual void freeStream() = 0;

    virtual void setTempo(float percent) = 0;
    virtual void setPitch(float semitones) = 0;
    virtual void setRate(float factor) = 0;
    virtual float getTempo() const = 0;
    virtual float getPitch() const = 0;
    virtual float getRate() const = 0;

    virtual bool hasStream() const = 0;
    virtual int kind() const = 0;
    virtual double getLength() const = 0;    // 0 when unknown
    virtual double getPosition() const = 0;  // 0 when unknown
    // Seeks, dropping buffered audio; false when the stream cannot go there (audio::lastError()
    // tells why).
    virtual bool setPosition(double seconds) = 0;
    virtual audio::Handle getSourceHandle() const = 0;
    virtual audio::Handle getOutputHandle() const = 0;
};

// The kind used by the next creation; values outside 0-2 select SoundTouch.
void selectTempoAlgorithm(int kind);
// The current processor, created with the selected kind when there is none. An existing
// processor of another kind is kept: callers release first.
TempoProcessor* currentTempoProcessor();
// Frees the current processor's stream, destroys it, and clears it.
void releaseTempoProcessor();

}  // namespace tempo
