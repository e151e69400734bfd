/*
 * Connects the renderer to the effect chain and the settings: one shared instance, a parameter
 * mapping from the effect values, and start and procedure entry points.
 */
#include "effects/spatial_audio.h"

#include "platform/ui_bridge.h"
#include "storage/settings.h"

namespace effects {

// A function-local static, built on first use; C++ makes that initialisation thread-safe.
SpatialRenderer& spatialRenderer() {
    static SpatialRenderer instance;
    return instance;
}

SpatialParams spatialParams(const EffectValues& v) {
    SpatialParams p;
    // The blend is stored as a percentage, so 50 becomes 0.5.
    p.blend = v.get(kId3dBlend) / 100.0f;
    p.width = v.get(kId3dWidth);
    p.rotation = v.get(kId3dRotation);
    // Any value of 0.5 or more selects the 5.1 layout.
    p.layout = v.get(kId3dMode) >= 0.5f ? 1 : 0;
    p.rearCenter = v.get(kId3dRearSpeaker) >= 0.5f;
    p.listener[0] = v.get(kId3dListenerX);
    p.listener[1] = v.get(kId3dListenerY);
    p.listener[2] = v.get(kId3dListenerZ);
    return p;
}

bool startSpatialAudio(int sampleRate) {
    SpatialRenderer& r = spatialRenderer();
    if (r.start(sampleRate)) return true;
    // Switching the setting off keeps it from claiming an effect that never started.
    storage::settings().dspEffects.spatialAudio = false;
    if (!r.errorText().empty()) ui::messageBox(r.errorText(), ui::Icon::kError, "3D Audio Error");
    return false;
}

audio::DspProc makeSpatialProc() {
    return [](float* buffer, int frames, int channels) {
        if (channels != 2) return;
        spatialRenderer().render(buffer, frames, spatialParams(effectValues()));
    };
}

}  // namespace effects
