// A shelf plug-in for the host's tests. TestShelf writes down each call the
// host makes of it, with which host objects were set at the time, in its
// "calls" property, and writes $TEST_SHELF_SETTING to QSettings() when it is
// set; RefusingShelf turns its bundle down; BarlessShelf has no bar.
#include "platform/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QSettings>
#include <QStringList>
#include <QToolButton>

namespace {

class TestShelf : public TNShelf {
public:
    TNShelf* initWithBundle(std::unique_ptr<platform::Bundle> bundle) override
    {
        record("initWithBundle");
        return TNShelf::initWithBundle(std::move(bundle));
    }

    void loadMainNib() override
    {
        record("loadMainNib");
        TNShelf::loadMainNib();
    }

    void didLoad() override
    {
        record("didLoad");
        // Asked by a test: a mark where shelves' settings land.
        if (qEnvironmentVariableIsSet("TEST_SHELF_SETTING"))
            QSettings().setValue(QStringLiteral("testShelf"), qEnvironmentVariable("TEST_SHELF_SETTING"));
        TNShelf::didLoad();
    }

    std::optional<QList<QWidget*>> rightBarButtons() override
    {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("testShelfButton"));
        button->setText(QStringLiteral("Test"));
        return QList<QWidget*>{button};
    }

private:
    void record(const char* call)
    {
        const auto set = [](const void* object) { return object ? '1' : '0'; };
        QStringList calls = property("calls").toStringList();
        calls.append(QStringLiteral("%1 host=%2%3%4%5 view=%6")
                         .arg(QLatin1String(call))
                         .arg(set(appController()))
                         .arg(set(browserController()))
                         .arg(set(bookmarkFactory()))
                         .arg(set(webHistory()))
                         .arg(set(mainView())));
        setProperty("calls", calls);
    }
};

class RefusingShelf : public TNShelf {
public:
    TNShelf* initWithBundle(std::unique_ptr<platform::Bundle>) override { return nullptr; }
};

class BarlessShelf : public TNShelf {};

} // namespace

class TestShelfPlugin : public QObject, public TNShelfPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TNShelfPlugin_iid)
    Q_INTERFACES(TNShelfPlugin)

public:
    TNShelf* createShelf(const QString& principalClass) override
    {
        if (principalClass == QLatin1String("TestShelf"))
            return new TestShelf;
        if (principalClass == QLatin1String("RefusingShelf"))
            return new RefusingShelf;
        if (principalClass == QLatin1String("BarlessShelf"))
            return new BarlessShelf;
        return nullptr;
    }
};

#include "testshelf.moc"
