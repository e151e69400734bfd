// Syncs and DSPs.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"

namespace audio {

using namespace detail;

// The once bit is masked off only to check the base type, which must be end, meta or download. The
// full type, once bit included, is what gets stored with the proc.
Handle channelSetSync(Handle stream, std::uint32_t type, SyncProc proc) {
    auto c = channelOrFail(stream);
    if (!c) return 0;
    const std::uint32_t base = type & ~static_cast<std::uint32_t>(kSyncOnce);
    if (!proc || (base != kSyncEnd && base != kSyncMeta && base != kSyncDownload)) return fail(kErrIllParam, Handle{0});
    const Handle h = layer().newHandle();
    c->syncs()->add(h, type, std::move(proc));
    // A download that already completed still reports to the new sync (the others have had
    // their call).
    if (base == kSyncDownload && c->withSource([](Source& s) { return s.downloadComplete(); }))
        c->syncs()->fireOne(h, stream);
    return ok(h);
}

// An unknown sync handle, or one that belongs to another stream's list, makes remove return false
// and the call fail with kErrHandle.
bool channelRemoveSync(Handle stream, Handle sync) {
    auto c = channelOrFail(stream);
    if (!c) return false;
    return c->syncs()->remove(sync) ? ok(true) : fail(kErrHandle, false);
}

// The DSP's handle comes from the layer's shared counter, and addDsp's return value is what the
// caller gets.
Handle channelSetDsp(Handle stream, DspProc proc, int priority) {
    auto c = channelOrFail(stream);
    if (!c) return 0;
    if (!proc) return fail(kErrIllParam, Handle{0});
    return ok(c->addDsp(layer().newHandle(), std::move(proc), priority));
}

bool channelRemoveDsp(Handle stream, Handle dsp) {
    auto c = channelOrFail(stream);
    if (!c) return false;
    return c->removeDsp(dsp) ? ok(true) : fail(kErrHandle, false);
}

}  // namespace audio
