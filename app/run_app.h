// The whole program: start-up, the event loop and the exit path. main only
// calls it; its result is the process's exit code.
#pragma once

int run_app(int argc, char* argv[]);
