#pragma once

#include "platform/system/errorpresentation.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

// Presents errors (platform::presentError) in a dialog over the window, for
// as long as it lives. The dialog does not block: it is opened, not run, so
// a screenshot or a test goes on past it.
//
// Plug-ins keep their own copy of the platform code, presenter included, so
// the presenter is also published on the application object (under
// platform::publishedPresenterProperty) for a plug-in's copy to use.
class ErrorDialogPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* applicationProperty = platform::publishedPresenterProperty;

    explicit ErrorDialogPresenter(QWidget* window);
    // Puts back the standard-error line.
    ~ErrorDialogPresenter() override;

    // Every description presented, oldest first.
    const QStringList& presented() const { return _presented; }

    Q_INVOKABLE void present(const QString& description);

private:

    QPointer<QWidget> _window;
    QStringList _presented;
};
