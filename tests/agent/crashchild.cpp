// Dies the way the first argument says, with the agent's crash logging on:
//   throw     an uncaught exception from crashTestThrowingFunction
//   segv      a write to a page without access in crashTestSegfaultFunction
//   overflow  endless recursion in crashTestRecursingFunction
// A second argument names the plug-in it is in while it dies.
#include "platform/system/tnexceptionhandler.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>

namespace {

volatile int recursionEnd = -1;

} // namespace

__attribute__((noinline)) void crashTestThrowingFunction()
{
    throw std::runtime_error("thrown on purpose");
}

__attribute__((noinline)) void crashTestSegfaultFunction()
{
    // A mapped page without access rather than null: the sanitizers would
    // report a null store themselves instead of letting the fault happen.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

__attribute__((noinline)) int crashTestRecursingFunction(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == recursionEnd)
        return 0;
    return crashTestRecursingFunction(depth + 1) + frame[0];
}

int main(int argc, char** argv)
{
    TNExceptionHandler::install();
    const std::string_view mode = argc > 1 ? argv[1] : "";
    std::optional<CurrentPlugIn> inPlugIn;
    if (argc > 2)
        inPlugIn.emplace(argv[2]);
    if (mode == "throw")
        crashTestThrowingFunction();
    else if (mode == "segv")
        crashTestSegfaultFunction();
    else if (mode == "overflow")
        return crashTestRecursingFunction(0);
    return 2;
}
