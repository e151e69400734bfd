#include "tempo/soundtouch_processor.h"

#include <memory>

namespace tempo {
namespace {

int selectedKind = kSoundTouch;
std::unique_ptr<TempoProcessor> current;

std::unique_ptr<TempoProcessor> makeProcessor(int kind) {
    switch (kind) {
    // The other algorithms join here as they land; until then they fall back to SoundTouch.
    default:
        return std::make_unique<SoundTouchProcessor>();
    }
}

}  // namespace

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
