// A shelf plug-in for the host's tests. TestShelf writes down each call the
// host makes of it, with which host objects were set at the time, in its
// "calls" property, and writes $TEST_SHELF_SETTING to QSettings() when it is
// set, printing the value it replaces; RefusingShelf turns its bundle down;
// BarlessShelf has no bar. The others fail on purpose, each at one call:
// they throw or crash.
#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QSettings>
#include <QStringList>
#include <QToolButton>

#include <cstdio>
#include <stdexcept>
#include <sys/mman.h>

// Outside the anonymous namespace, so a crash trace shows it by this name.
__attribute__((noinline)) void testShelfCrash()
{
    // A mapped page without access rather than null: the sanitizers would
    // report a null store themselves instead of letting the fault happen.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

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
        // Asked by a test: a mark where shelves' settings land, and what
        // was there before.
        if (qEnvironmentVariableIsSet("TEST_SHELF_SETTING")) {
            QSettings settings;
            std::printf("testShelf was %s\n", qPrintable(settings.value(QStringLiteral("testShelf")).toString()));
            std::fflush(stdout);
            settings.setValue(QStringLiteral("testShelf"), qEnvironmentVariable("TEST_SHELF_SETTING"));
        }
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

class ThrowingShelf : public TNShelf {
public:
    ThrowingShelf() { throw std::runtime_error("the shelf would not be made"); }
};

class DidLoadThrowingShelf : public TNShelf {
public:
    // Not every exception is a std::exception.
    void didLoad() override { throw 42; }
};

class BarThrowingShelf : public TNShelf {
public:
    std::optional<QList<QWidget*>> leftBarButtons() override { return QList<QWidget*>{new QToolButton}; }
    std::optional<QList<QWidget*>> rightBarButtons() override { throw std::length_error("no room on the bar"); }
};

// Fails once the window runs: a queued call of its throws.
class LaterThrowingShelf : public TNShelf {
public:
    void didLoad() override
    {
        QMetaObject::invokeMethod(
            this, [] { throw std::runtime_error("a queued call went wrong"); }, Qt::QueuedConnection);
    }
};

class CrashingShelf : public TNShelf {
public:
    CrashingShelf() { testShelfCrash(); }
};

class LaterCrashingShelf : public TNShelf {
public:
    void didLoad() override { QMetaObject::invokeMethod(this, [] { testShelfCrash(); }, Qt::QueuedConnection); }
};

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
        if (principalClass == QLatin1String("ThrowingShelf"))
            return new ThrowingShelf;
        if (principalClass == QLatin1String("DidLoadThrowingShelf"))
            return new DidLoadThrowingShelf;
        if (principalClass == QLatin1String("BarThrowingShelf"))
            return new BarThrowingShelf;
        if (principalClass == QLatin1String("LaterThrowingShelf"))
            return new LaterThrowingShelf;
        if (principalClass == QLatin1String("CrashingShelf"))
            return new CrashingShelf;
        if (principalClass == QLatin1String("LaterCrashingShelf"))
            return new LaterCrashingShelf;
        if (principalClass == QLatin1String("ThrowingFactory"))
            throw std::logic_error("createShelf gave up");
        return nullptr;
    }
};

#include "testshelf.moc"
