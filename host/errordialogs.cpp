/*
 * Routes presented errors to a message box over the window for as long as the presenter lives, and
 * keeps a list of their texts. It registers itself both as a callback and as an application
 * property, and its destructor withdraws both.
 */
#include "host/errordialogs.h"

#include "platform/system/errorpresentation.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QVariant>

ErrorDialogPresenter::ErrorDialogPresenter(QWidget* window)
    : QObject(window)
    , _window(window)
{
    // The callback holds a bare `this`, so the destructor has to replace it before the object is
    // gone.
    platform::setErrorPresenter(
        [this](const platform::Error& error) { present(QString::fromStdString(error.description)); });
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(applicationProperty, QVariant::fromValue<QObject*>(this));
}

ErrorDialogPresenter::~ErrorDialogPresenter()
{
    platform::setErrorPresenter({});
    QCoreApplication* application = QCoreApplication::instance();
    // The property is cleared only if it still names this object, which leaves a presenter
    // published later in place.
    if (application && application->property(applicationProperty).value<QObject*>() == this)
        application->setProperty(applicationProperty, QVariant());
}

void ErrorDialogPresenter::present(const QString& description)
{
    _presented.append(description);
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Corvane"), description, QMessageBox::Ok, _window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("errorDialog"));
    box->open();
}
