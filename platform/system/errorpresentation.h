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

// A program that loads plug-ins publishes its presenter for them under this
// property of the application object: a QObject with the invokable
// present(QString). Plug-ins without an installed presenter use it.
inline constexpr const char* publishedPresenterProperty = "corvaneErrorPresenter";

} // namespace platform
