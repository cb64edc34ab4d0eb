#pragma once

#include <functional>
#include <memory>

namespace platform {

// What a program hooks into the application's life. The loop calls it on
// the thread that runs applicationMain.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Once, from inside the loop, after everything before the loop is done.
    virtual void applicationDidFinishLaunching() = 0;
};

using ApplicationDelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

// Makes the application object, then the delegate (so the delegate may rely
// on the application), and runs the loop until terminateApplication. Returns
// the status given there; main returns it. The delegate is destroyed before
// the application object.
int applicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate);

// Ends the loop; applicationMain then returns status. Safe from any thread,
// and also before the loop runs: the loop ends as soon as it gets going.
void terminateApplication(int status = 0);

} // namespace platform
