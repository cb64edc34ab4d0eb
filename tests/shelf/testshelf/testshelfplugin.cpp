// The plug-in of the test bundle: a shelf with outlets of its own and a
// widget class its nib names.

#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class TestBadge : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

class TestShelf : public TNShelf {
    Q_OBJECT
    Q_PROPERTY(TestBadge* _badge READ badge WRITE setBadge)
    // Named in the nib by a label: not a line edit, so never connected.
    Q_PROPERTY(QLineEdit* _field READ field WRITE setField)
    // Named in the nib too, but not writable.
    Q_PROPERTY(QWidget* _readOnlyView READ readOnlyView)

public:
    TestBadge* badge() const { return _badge; }
    void setBadge(TestBadge* badge) { _badge = badge; }
    QLineEdit* field() const { return _field; }
    void setField(QLineEdit* field) { _field = field; }
    QWidget* readOnlyView() const { return _readOnlyView; }

private:
    QPointer<TestBadge> _badge;
    QPointer<QLineEdit> _field;
    QPointer<QWidget> _readOnlyView;
};

class TestShelfPlugin : public QObject, public TNShelfPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TNShelfPlugin_iid)
    Q_INTERFACES(TNShelfPlugin)

public:
    TestShelfPlugin()
    {
        platform::Bundle::registerWidgetClass("TestBadge", [](QWidget* parent) { return new TestBadge(parent); });
    }

    TNShelf* createShelf(const QString& principalClass) override
    {
        return principalClass == "TestShelf" ? new TestShelf : nullptr;
    }
};

#include "testshelfplugin.moc"
