/*
 * Fetches the player layer through a checked cast, stopping the program if the backing layer is
 * another kind.
 */
#include "Src/Landing/PlayerView.h"

#include "Platform/Foundation/Log.h"

std::shared_ptr<AVPlayerLayer> VideoPlayerView::playerLayer() const {
    auto backing = std::dynamic_pointer_cast<AVPlayerLayer>(layer());
    if (!backing) fatalError("VideoPlayerView: the backing layer is not a player layer");
    return backing;
}
