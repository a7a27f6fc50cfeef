#include "main_window.hpp"

// The program takes no command line and ignores the start-up show state.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RunMessageLoop(CreateMainWindow());
}
