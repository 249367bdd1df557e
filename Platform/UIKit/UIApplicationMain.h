#pragma once
// The program's entry into the application: makes the application and its delegate by
// class name, launches, connects the window scene and runs the main loop (in a window
// when a display is present, headless otherwise). Returns the exit status.

#include <optional>
#include <string>

int UIApplicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName);
