#pragma once

#include <functional>
#include <string>

namespace platform {

// An error that reaches a person: one sentence, already naming what failed
// and why.
struct Error {
    std::string description;
};

using ErrorPresenter = std::function<void(const Error&)>;

// Shows the error to the person. A program without windows prints one line
// on standard error, prefixed with the program's name; a program with
// windows installs a presenter that opens a dialog.
void presentError(const Error& error);

// Replaces the presenter; an empty one restores the standard-error line.
void setErrorPresenter(ErrorPresenter presenter);

} // namespace platform
