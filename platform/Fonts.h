#pragma once

namespace platform {

// The windows ask for "宋体" and "MS Sans Serif"; on Linux these map to the Song/Ming face
// of fonts-arphic-uming and a plain sans face.
void installFontSubstitutions();

} // namespace platform
