#pragma once
// What a player needs to know of a video file: whether it plays, its frames and their size.

struct AVVideoInfo {
    bool playable = false;
    int frameCount = 0;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    double seconds() const { return frameRate > 0 ? frameCount / frameRate : 0; }
};
