/*
 * Passes the arguments to run_app and returns its exit code.
 */
#include "run_app.h"

int main(int argc, char* argv[])
{
    return run_app(argc, argv);
}
