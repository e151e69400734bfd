// The public key that signs yt-dlp's releases (its armored text), built into the program.
#pragma once

namespace youtube {

const char* releaseSigningKey();

}  // namespace youtube
