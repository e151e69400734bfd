/*
 * Holds the one process-wide tempo processor and the kind chosen for the next one. makeProcessor()
 * maps each kind to its class, anything unknown to SoundTouch. The processor is built on first
 * request and lives until released.
 */
#include "tempo/signalsmith_processor.h"
#include "tempo/soundtouch_processor.h"
#include "tempo/speedy_processor.h"

#include <memory>

namespace tempo {
namespace {

int selectedKind = kSoundTouch;
std::unique_ptr<TempoProcessor> current;

std::unique_ptr<TempoProcessor> makeProcessor(int kind) {
    switch (kind) {
    case kSpeedy: return std::make_unique<SpeedyProcessor>();
    case kSignalsmith: return std::make_unique<SignalsmithProcessor>();
    default: return std::make_unique<SoundTouchProcessor>();
    }
}

}  // namespace

// The accepted range 0 to 2 is exactly the three Kind values.
void selectTempoAlgorithm(int kind) { selectedKind = (kind >= 0 && kind <= 2) ? kind : kSoundTouch; }

TempoProcessor* currentTempoProcessor() {
    if (!current) current = makeProcessor(selectedKind);
    return current.get();
}

void releaseTempoProcessor() {
    if (!current) return;
    current->freeStream();
    current.reset();
}

}  // namespace tempo
