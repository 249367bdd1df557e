#pragma once
// How the program ends once its main loop has returned, or when a library calls exit: standard
// output and error flushed, then the process gone at once. Workers may still be making what
// only shows something (the picker's pictures, a removal's preview); the static destructors
// and the libraries' finalizers that exit runs (OpenCV's thread storage, LibTorch's registries,
// Little CMS) must not be pulled from under them, and nothing they left matters any more. What
// keeps the user's data holds a background task, which the host's quit waits for before its
// loop returns.

namespace ProgramEnd {

// From main, before the application runs: from then on every call of exit ends as `now` does.
// Such an exit (Xlib's, once the display is gone) does not wait for a save in flight: the save's
// steps run on the main queue, and it is the main thread that calls exit, from inside the
// window system, whose display can no longer be served.
void takeOver();
bool isTakenOver();

// Settles the deferred module, flushes standard output and error, and ends the process.
[[noreturn]] void now(int status);

}  // namespace ProgramEnd
