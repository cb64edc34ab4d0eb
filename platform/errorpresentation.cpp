/*
 * Keeps one process-wide presenter that setErrorPresenter swaps and presentError calls, with
 * standard error as the path taken while it is empty.
 */
#include "errorpresentation.h"

#include <cstdio>
#include <errno.h>

namespace platform {

namespace {

ErrorPresenter& installedPresenter()
{
    // Built on first use, so installing a presenter works even during static initialisation.
    static ErrorPresenter presenter;
    return presenter;
}

} // namespace

void presentError(const Error& error)
{
    if (const ErrorPresenter& presenter = installedPresenter()) {
        presenter(error);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.description.c_str());
    std::fflush(stderr);
}

void setErrorPresenter(ErrorPresenter presenter)
{
    installedPresenter() = std::move(presenter);
}

} // namespace platform
