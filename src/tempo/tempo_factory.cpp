#include "tempo/soundtouch_processor.h"

#include <memory>

namespace tempo {
namespace {

int selectedKind = kSoundTouch;
std::unique_ptr<TempoProcessor> current;

// SoundTouch is the one algorithm built so far; the other kinds get it too, so the open
// falls back to it as it would for a kind that cannot make its stream.
std::unique_ptr<TempoProcessor> makeProcessor(int) { return std::make_unique<SoundTouchProcessor>(); }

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
