// The program's entry: hands control to the application's main loop with AppDelegate.
#include "Platform/UIKit/UIApplicationMain.h"

int main(int argc, char** argv) { return UIApplicationMain(argc, argv, std::nullopt, "AppDelegate"); }
