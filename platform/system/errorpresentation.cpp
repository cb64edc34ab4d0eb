#include "errorpresentation.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

#include <cstdio>
#include <errno.h>

namespace platform {

namespace {

ErrorPresenter& installedPresenter()
{
    static ErrorPresenter presenter;
    return presenter;
}

// A plug-in carries its own copy of this library, so a presenter installed
// by the program that loaded it is not seen here; such a program publishes
// its presenter on the application object instead.
bool presentThroughApplication(const Error& error)
{
    const QCoreApplication* application = QCoreApplication::instance();
    QObject* presenter = application ? application->property(publishedPresenterProperty).value<QObject*>() : nullptr;
    return presenter &&
           QMetaObject::invokeMethod(presenter, "present", Qt::DirectConnection,
                                     Q_ARG(QString, QString::fromStdString(error.description)));
}

} // namespace

void presentError(const Error& error)
{
    if (const ErrorPresenter& presenter = installedPresenter()) {
        presenter(error);
        return;
    }
    if (presentThroughApplication(error))
        return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.description.c_str());
    std::fflush(stderr);
}

void setErrorPresenter(ErrorPresenter presenter)
{
    installedPresenter() = std::move(presenter);
}

} // namespace platform
