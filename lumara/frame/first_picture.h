// Whether the window still waits for its first picture: nothing was presented yet while presents go
// to it. Until then every draw takes the ubershader, since a driver that compiles a pipeline at its
// first draw would otherwise compile each specialised one before that picture. A hidden window waits
// for nothing.
#pragma once

#include "lumara/frame/present_queue.h"

namespace Lumara {

inline bool awaitsFirstPicture(const PresentQueue* presents) {
    return presents != nullptr && presents->framesPresented.load() == 0 && presents->presentToWindow.load();
}

} // namespace Lumara
